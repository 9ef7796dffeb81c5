// The one place where SQLite result codes become error::Error values.
#pragma once

#include <string_view>

#include "orlix/core/error.h"

struct sqlite3;

namespace orlix::db {

// What the caller was doing when SQLite failed; it decides the database error kind.
enum class SqliteContext {
  Open,       // opening or configuring a connection: Connection kind
  Query,      // reading rows: Query kind
  Execution,  // a statement run for its effect: Execution kind
};

// Builds the database error for result code `rc`. The detail is `message` followed by " (code N)", N being
// the extended result code; any SQLITE_CONSTRAINT_* code marks it DbFailure::ConstraintViolation, so callers
// tell a refused row from a failing store without reading the text.
error::Error sqlite_error(SqliteContext context, int rc, std::string_view message);
// The same, with SQLite's own message for the connection's last failure (or for `rc` when `db` is null).
error::Error sqlite_error(SqliteContext context, int rc, sqlite3* db);

}  // namespace orlix::db
