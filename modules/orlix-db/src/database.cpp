/*
 * Opens the connection pool for a database text and brings the schema up to date, logging the
 * start and success of each step. The two are separate calls: connect() runs no migrations.
 */
#include "orlix/db/database.h"

#include "orlix/core/log.h"
#include "orlix/db/locator.h"
#include "orlix/db/migrator.h"

namespace orlix::db {
namespace {

constexpr std::string_view kDatabaseLogTarget = "orlix_db";

}  // namespace

Result<std::shared_ptr<ConnectionPool>> connect(std::string_view text, PoolOptions options) {
  std::string locator = locator_for(text);
  log::info(kDatabaseLogTarget, "Connecting to database using locator: {}", locator);
  auto parsed = parse_locator(locator);
  if (!parsed) return parsed.error();
  auto pool = ConnectionPool::open(std::move(*parsed), options);
  if (!pool) return pool.error();
  log::info(kDatabaseLogTarget, "Database connected successfully");
  return pool;
}

Status run_migrations(ConnectionPool& pool) {
  log::info(kDatabaseLogTarget, "Running database migrations");
  // The lease lasts until this function returns. In a pool of one connection, a caller that still
  // holds a lease makes this wait for the acquire timeout and fail.
  auto conn = pool.acquire();
  if (!conn) return conn.error();
  auto applied = Migrator::up(**conn);
  if (!applied) return applied.error();
  log::info(kDatabaseLogTarget, "Migrations complete");
  return ok();
}

}  // namespace orlix::db
