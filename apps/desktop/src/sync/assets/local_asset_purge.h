// Forgets every local trace of an account's encrypted audio transfers when its sync state is reset: the
// container files the transfer rows list, the rows themselves, and each recording's link to a remote asset.
//   if (auto purged = assets::purge_local_asset_transfers(conn, scope); !purged) return SyncEngineError(purged.error());
// The steps are separate statements: a failure after the files went leaves the rows for the next purge.
// Removes files and blocks on the database: call it from the blocking pool.
#pragma once

#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/db/connection.h"
#include "orlix/sync/asset_transfer_error.h"

namespace orlix::sync::assets {

// `account_scope` is both the transfers' account scope and the recordings' owner key. A failing statement is
// AssetTransferError Database (nothing has changed when the first read fails); a container file that cannot be
// removed, or is gone already, is passed over.
Expected<void, AssetTransferError> purge_local_asset_transfers(db::Connection& conn, std::string_view account_scope);

}  // namespace orlix::sync::assets
