/*
 * Turns a SQLite result code into an error value: the context picks the error kind, and the code
 * alone decides whether the failure is also marked as a constraint violation.
 */
#include "sqlite_error.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace orlix::db {

namespace {

error::DbError context_error(SqliteContext context, std::string detail) {
  switch (context) {
    case SqliteContext::Open: return error::DbError::connection(std::move(detail));
    case SqliteContext::Query: return error::DbError::query(std::move(detail));
    case SqliteContext::Execution: break;
  }
  return error::DbError::execution(std::move(detail));
}

}  // namespace

error::Error sqlite_error(SqliteContext context, int rc, std::string_view message) {
  // For example, rc 2067 (SQLITE_CONSTRAINT_UNIQUE) puts "(code 2067)" in the text, and its low
  // byte 19 is SQLITE_CONSTRAINT.
  error::DbError error = context_error(context, fmt::format("{} (code {})", message, rc));
  // The primary result code is the low byte of an extended one.
  if ((rc & 0xff) == SQLITE_CONSTRAINT) error.failure = error::DbFailure::ConstraintViolation;
  return error::Error::database(std::move(error));
}

error::Error sqlite_error(SqliteContext context, int rc, sqlite3* db) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // A string_view must not be built from a null pointer, so a missing message becomes an empty
  // one.
  return sqlite_error(context, rc, message != nullptr ? std::string_view(message) : std::string_view());
}

}  // namespace orlix::db
