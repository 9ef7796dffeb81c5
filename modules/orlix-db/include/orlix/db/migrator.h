// The schema history of the local database: one ordered list of named migrations and the runner that
// brings a database forward along it.
//   auto applied = Migrator::up(conn);  // names of the migrations applied by this call, in order
// Each migration's name is stored as its version in "schema_migrations" and must never change, nor may a
// released migration's body: the runner compares names only. The runner uses one connection and must run
// before any other code uses the database.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db {

struct Migration {
  std::string name;                          // "m" + YYYYMMDD + "_" + six digits + "_" + stem
  std::function<Status(Connection&)> up;     // the forward step; the runner supplies the transaction
};

class Migrator {
 public:
  // The 67 migrations of the schema, in the order they are applied (ascending name).
  static const std::vector<Migration>& migrations();

  // Applies, in list order, every migration of `list` that "schema_migrations" does not record yet, each
  // together with its bookkeeping row (`version` = name, `applied_at` = Unix seconds). A database that records
  // none yet (a fresh file) gets the whole list in one transaction: a failing step leaves nothing of any of
  // them. Otherwise each migration has a transaction of its own: a failing step leaves neither partial schema
  // nor a record and is retried whole next time, and the migrations applied before it stay applied.
  // Returns the names applied by this call. Fails with a Migration error, before changing anything, when
  // the database records a name that `list` lacks (it was migrated by a newer schema); a failing step
  // stops the run with a Migration error naming it.
  static Result<std::vector<std::string>> up(Connection& conn, const std::vector<Migration>& list);
  // The same for migrations(), except that a fresh file runs the current schema, a script the build makes by
  // replaying migrations() (the same objects and rows), and records every migration, all in one transaction.
  static Result<std::vector<std::string>> up(Connection& conn);

 private:
  static Result<std::vector<std::string>> run(Connection& conn, const std::vector<Migration>& list,
                                              std::string_view current_schema);
};

}  // namespace orlix::db
