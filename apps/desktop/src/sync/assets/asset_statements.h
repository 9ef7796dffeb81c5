// The database side of the audio transfers: one statement at a time on a connection borrowed from the pool
// for that statement alone, so that no connection is held across a transfer. Every failure (no connection,
// a refused or failing statement, a row that cannot be read) is AssetTransferError Database.
//   auto changed = assets::run_asset_statement(*pool, "UPDATE recordings SET ... WHERE id = ?", {id});
//   auto rows = assets::query_asset_rows(*pool, "SELECT container_path FROM ... WHERE account_scope = ?", {scope});
// Blocks on the database.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/db/connection.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/sql_value.h"
#include "orlix/sync/asset_transfer_error.h"

namespace orlix::sync::assets {

// The number of rows changed.
Expected<std::int64_t, AssetTransferError> run_asset_statement(db::ConnectionPool& db, std::string_view sql,
                                                               const std::vector<db::SqlValue>& values);

// Every row, in order.
Expected<std::vector<db::Row>, AssetTransferError> query_asset_rows(db::ConnectionPool& db, std::string_view sql,
                                                                    const std::vector<db::SqlValue>& values);

}  // namespace orlix::sync::assets
