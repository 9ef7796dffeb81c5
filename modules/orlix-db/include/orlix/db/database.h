// Opening the application's database at start-up and bringing it to the current schema.
//   auto pool = connect(data_dir / "orlix.db");   // or a "sqlite:" locator
//   if (!pool) return pool.error();               // displays "Database error: ..."
//   if (auto s = run_migrations(**pool); !s) return s.error();
// Both run once, on the start-up path, before anything else uses the database, and log under "orlix_db".
#pragma once

#include <memory>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection_pool.h"

namespace orlix::db {

// Builds the locator of `text` (a file path or a locator, see locator_for), logs "Connecting to database
// using locator: {}", opens the pool and logs "Database connected successfully". Fails with the database
// error of the driver: a Connection error when the file cannot be opened or created, or when the locator is
// not a "sqlite:" one.
Result<std::shared_ptr<ConnectionPool>> connect(std::string_view text, PoolOptions options = {});

// Logs "Running database migrations", applies every pending migration of Migrator::migrations on one
// connection of the pool, and logs "Migrations complete". Fails with the runner's database error; on a fresh
// file a failure leaves no migration applied, on a partly migrated one those applied before it stay applied.
Status run_migrations(ConnectionPool& pool);

}  // namespace orlix::db
