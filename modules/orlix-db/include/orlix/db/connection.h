// A thin RAII layer over one SQLite connection. Every connection is opened with foreign keys switched on
// (SQLite's default is off and the schema's cascades depend on them) and with the SQL function
// `unicode_lower(text)`: the full Unicode lowercase of text::to_lowercase (SQLite's own LOWER folds ASCII
// only), for comparing stored names with a lookup text lowered in C++; NULL stays NULL.
//   auto conn = Connection::open("/path/orlix.db");           // or ":memory:"
//   auto st = conn->prepare("SELECT id, title FROM notes WHERE owner_key = ?1");
//   st->bind(1, owner_key);
//   for (;;) { auto row = st->step(); if (!row) return row.error(); if (!*row) break; use(**row); }
// A Connection is used by one thread at a time; the pool hands connections out. Every SQLite failure comes
// back as error::Error::database: Connection kind from open(), Query kind from reading rows, Execution kind
// from statements run for their effect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orlix::db {

class Row;

class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  // Binds a parameter by 1-based index. Text and blobs are copied by SQLite. A failed bind (an index out of
  // range, a value too big) is kept and returned by the next step() or execute(); reset() forgets it.
  Statement& bind(int index, const SqlValue& value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind_null(int index);

  // Advances to the next row. Returns the row, nullopt when done, or a Query error.
  Result<std::optional<Row>> step();
  // Runs a statement for its effect, skipping any rows it returns, then resets it so it can run again with
  // the same or new bindings. Returns the number of rows changed; fails with an Execution error.
  Result<std::int64_t> execute();
  // Readies the statement for another run. Bindings stay as they are.
  void reset();

 private:
  friend class Connection;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  void keep_bind_failure(int rc);

  sqlite3_stmt* stmt_ = nullptr;
  int bind_failure_ = 0;  // the first failing sqlite3_bind_* result code since the last reset, 0 when none
};

class Connection {
 public:
  // Opens (creating when missing) the database file at `path`; ":memory:" opens a private in-memory one and
  // "file:" URIs are understood. Switches foreign keys on and waits up to kBusyTimeoutMs for a lock held by
  // another connection before failing as busy. Fails with a Connection error.
  static Result<Connection> open(const std::string& path);
  static constexpr int kBusyTimeoutMs = 5000;

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  // Compiles one statement. A refused text is a Query error when it reads rows (it starts with SELECT, WITH
  // or VALUES) and an Execution error otherwise.
  Result<Statement> prepare(std::string_view sql);
  // Runs one or more statements without parameters (schema text, pragmas). Fails with an Execution error.
  Status execute_script(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  sqlite3* handle() const { return db_; }

  // Runs `action` once the writes made so far are permanent: at once outside a transaction, else when the
  // open Transaction commits. A rollback, or a failed commit, drops it unrun. For what may only be said of a
  // write that stays, such as a log line reporting it.
  void after_commit(std::function<void()> action);

 private:
  friend class Transaction;
  explicit Connection(sqlite3* db) : db_(db) {}
  // The actions waiting for the open transaction's end, run or dropped.
  void end_transaction(bool committed);

  sqlite3* db_ = nullptr;
  std::vector<std::function<void()>> after_commit_;
  bool batch_open_ = false;  // a Transaction::begin_batch is open: transactions begun inside it are savepoints
};

// One result row: its values copied out of SQLite, looked up by column name.
class Row {
 public:
  // The value of the column named `name`, or nullptr when the result has no such column.
  const SqlValue* find(std::string_view name) const;
  const std::vector<std::string>& column_names() const { return names_; }
  const std::vector<SqlValue>& values() const { return values_; }

 private:
  friend class Statement;
  std::vector<std::string> names_;
  std::vector<SqlValue> values_;
};

}  // namespace orlix::db
