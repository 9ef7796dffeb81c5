#include "orlix/db/connection.h"

#include <sqlite3.h>

#include <utility>

#include "orlix/core/ascii_case.h"
#include "orlix/core/lowercase.h"
#include "sqlite_error.h"
#include "statement_cache.h"

namespace orlix::db {
namespace {

// Statements that read rows fail as queries, everything else as executions. Only the first keyword is
// looked at: this decides a label for a text SQLite refused, not how the text runs.
bool reads_rows(std::string_view sql) {
  const auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t i = 0;
  while (i < sql.size() && is_space(sql[i])) ++i;
  std::size_t end = i;
  while (end < sql.size() && is_letter(sql[end])) ++end;
  const std::string_view keyword = sql.substr(i, end - i);
  return text::equals_ignoring_ascii_case(keyword, "SELECT") || text::equals_ignoring_ascii_case(keyword, "WITH") ||
         text::equals_ignoring_ascii_case(keyword, "VALUES");
}

void unicode_lower(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  if (bytes == nullptr) return sqlite3_result_error_nomem(context);
  const std::string lowered =
      text::to_lowercase(std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))));
  sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Once per process, before SQLite's first use: no count of the memory SQLite holds. The count takes a global
// lock around every allocation SQLite makes (a few per statement run) and nothing here reads it. A library
// that used SQLite first keeps the setting it found (the call is refused then, harmlessly).
void configure_sqlite_once() {
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
}

SqlValue column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return SqlValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      Blob blob;
      blob.bytes.assign(data, data + sqlite3_column_bytes(stmt, i));
      return SqlValue(std::move(blob));
    }
    default: return SqlValue();
  }
}

// Ends the connection `db` (null does nothing). close_v2 defers the close until every statement of the
// connection is finalized, so a Statement that outlives its Connection stays valid instead of leaving a
// dangling handle; the kept statements are finalized first, so that only such a Statement defers it.
void close_connection(sqlite3* db) {
  if (db == nullptr) return;
  statement_cache::stop(db);
  sqlite3_close_v2(db);
}

}  // namespace

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), bind_failure_(std::exchange(other.bind_failure_, 0)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    statement_cache::release(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    bind_failure_ = std::exchange(other.bind_failure_, 0);
  }
  return *this;
}

Statement::~Statement() { statement_cache::release(stmt_); }

void Statement::keep_bind_failure(int rc) {
  if (rc != SQLITE_OK && bind_failure_ == 0) bind_failure_ = rc;
}

Statement& Statement::bind(int index, const SqlValue& value) {
  switch (value.storage_class()) {
    case StorageClass::Null: return bind_null(index);
    case StorageClass::Integer: return bind(index, value.as_integer());
    case StorageClass::Real: return bind(index, value.as_real());
    case StorageClass::Text: return bind(index, std::string_view(value.as_text()));
    case StorageClass::Blob: {
      const auto& bytes = value.as_blob().bytes;
      // A null pointer would bind NULL instead of an empty blob.
      static const std::uint8_t kEmpty = 0;
      keep_bind_failure(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                                            SQLITE_TRANSIENT));
      return *this;
    }
  }
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // An empty view may carry a null pointer, which would bind NULL instead of "".
  keep_bind_failure(sqlite3_bind_text64(stmt_, index, text.data() != nullptr ? text.data() : "", text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  keep_bind_failure(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  keep_bind_failure(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_null(int index) {
  keep_bind_failure(sqlite3_bind_null(stmt_, index));
  return *this;
}

Result<std::optional<Row>> Statement::step() {
  if (bind_failure_ != 0) return sqlite_error(SqliteContext::Query, bind_failure_, sqlite3_errstr(bind_failure_));
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) return std::optional<Row>();
  if (rc != SQLITE_ROW) {
    auto error = sqlite_error(SqliteContext::Query, rc, sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    return error;
  }
  Row row;
  int count = sqlite3_column_count(stmt_);
  row.names_.reserve(static_cast<std::size_t>(count));
  row.values_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt_, i);
    row.names_.emplace_back(name != nullptr ? name : "");
    row.values_.push_back(column_value(stmt_, i));
  }
  return std::optional<Row>(std::move(row));
}

Result<std::int64_t> Statement::execute() {
  if (bind_failure_ != 0) {
    return sqlite_error(SqliteContext::Execution, bind_failure_, sqlite3_errstr(bind_failure_));
  }
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
  if (rc != SQLITE_DONE) {
    auto error = sqlite_error(SqliteContext::Execution, rc, sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    return error;
  }
  std::int64_t changed = sqlite3_changes64(sqlite3_db_handle(stmt_));
  sqlite3_reset(stmt_);
  return changed;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  bind_failure_ = 0;
}

// ---- Connection

Result<Connection> Connection::open(const std::string& path) {
  configure_sqlite_once();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                           nullptr);
  // SQLite hands out a handle even when opening fails; owning it at once closes it on every path.
  Connection conn(raw);
  if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  sqlite3_extended_result_codes(raw, 1);
  rc = sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  rc = sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  // Write-ahead logging: a commit appends to the log and syncs it once, instead of syncing a rollback journal
  // and the database file several times; readers go on while a writer commits. Synchronous FULL keeps every
  // commit durable across a power cut. The mode is stored in the file, so a read-only connection keeps the one
  // it finds; an in-memory database answers "memory" and stays as it is.
  if (sqlite3_db_readonly(raw, "main") == 0) {
    rc = sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  }
  rc = sqlite3_exec(raw, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  rc = sqlite3_create_function_v2(raw, "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                  nullptr, unicode_lower, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_error(SqliteContext::Open, rc, raw);
  statement_cache::start(raw);
  return conn;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      after_commit_(std::exchange(other.after_commit_, {})),
      batch_open_(std::exchange(other.batch_open_, false)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close_connection(db_);
    db_ = std::exchange(other.db_, nullptr);
    after_commit_ = std::exchange(other.after_commit_, {});
    batch_open_ = std::exchange(other.batch_open_, false);
  }
  return *this;
}

Connection::~Connection() { close_connection(db_); }

// Most texts are the repositories' constants, run on every request: each is compiled once per connection and
// kept between uses (statement_cache.h says how).
Result<Statement> Connection::prepare(std::string_view sql) {
  if (sqlite3_stmt* kept = statement_cache::take(db_, sql)) return Statement(kept);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    return sqlite_error(reads_rows(sql) ? SqliteContext::Query : SqliteContext::Execution, rc, db_);
  }
  // Blank text or only a comment compiles to no statement; running that would be a silent no-op.
  if (stmt == nullptr) return sqlite_error(SqliteContext::Execution, SQLITE_MISUSE, "no statement in the text");
  statement_cache::track(stmt, sql);
  return Statement(stmt);
}

Status Connection::execute_script(std::string_view sql) {
  // sqlite3_exec needs a terminated string; the copy is cheap next to running the script.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    auto error = sqlite_error(SqliteContext::Execution, rc, message != nullptr ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return error;
  }
  return ok();
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

void Connection::after_commit(std::function<void()> action) {
  if (sqlite3_get_autocommit(db_) != 0) {
    action();
  } else {
    after_commit_.push_back(std::move(action));
  }
}

void Connection::end_transaction(bool committed) {
  std::vector<std::function<void()>> actions = std::exchange(after_commit_, {});
  if (!committed) return;
  for (const auto& action : actions) action();
}

// ---- Row

const SqlValue* Row::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return &values_[i];
  }
  return nullptr;
}

}  // namespace orlix::db
