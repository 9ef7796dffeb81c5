#include "sqlite_error.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace orlix::db {

error::Error sqlite_error(SqliteContext context, int rc, std::string_view message) {
  std::string detail = fmt::format("{} (code {})", message, rc);
  switch (context) {
    case SqliteContext::Open: return error::Error::database(error::DbError::connection(std::move(detail)));
    case SqliteContext::Query: return error::Error::database(error::DbError::query(std::move(detail)));
    case SqliteContext::Execution: break;
  }
  return error::Error::database(error::DbError::execution(std::move(detail)));
}

error::Error sqlite_error(SqliteContext context, int rc, sqlite3* db) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return sqlite_error(context, rc, message != nullptr ? std::string_view(message) : std::string_view());
}

}  // namespace orlix::db
