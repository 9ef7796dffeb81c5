/*
 * Goes through the assets kept aside and, for each whose successor is acknowledged, asks the
 * service to delete it and then drops its record. Every helper acquires a database connection for
 * its own scope, so none of them is held during the network request. The record goes last, so a
 * run that stops halfway repeats the request next time.
 */
#include "sync/engine/replaced_assets.h"

#include <utility>
#include <vector>

#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_asset_transfers.h"
#include "sync/api/asset_endpoints.h"
#include "sync/domain/replaced_asset_references.h"

namespace orlix::sync::engine {
namespace {

// The service will never delete the asset: it holds none of that id (any more), or the id is not one.
bool refused_for_good(const AssetTransferError& failure) {
  if (failure.kind() == AssetTransferError::Kind::Integrity) return true;
  // Without a service error the failure counts as passing, and the asset is tried again in a later
  // run.
  const SyncApiError* api = failure.api();
  return api != nullptr && (api->kind() == SyncApiError::Kind::Rejected || api->kind() == SyncApiError::Kind::Conflict);
}

EngineResult<std::vector<db::ReplacedAsset>> replaced_assets(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto assets = db::SyncAssetTransferRepository().replaced_assets(**conn, context.account_scope);
  if (!assets) return database_error();
  return std::move(*assets);
}

EngineResult<bool> acknowledged(const SyncContext& context, const db::ReplacedAsset& replaced) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto moved_on = domain::new_asset_acknowledged(**conn, context.account_scope, context.local_user_id,
                                                 replaced.recording_id, replaced.asset_id, *context.clock);
  if (!moved_on) return database_error();
  return *moved_on;
}

EngineResult<void> forget(const SyncContext& context, const db::ReplacedAsset& replaced) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (!db::SyncAssetTransferRepository().forget_replaced_asset(**conn, context.account_scope, replaced.asset_id)) {
    return database_error();
  }
  return {};
}

}  // namespace

EngineResult<void> delete_replaced_assets(const SyncContext& context) {
  auto assets = replaced_assets(context);
  if (!assets) return assets.error();
  for (const db::ReplacedAsset& replaced : *assets) {
    auto moved_on = acknowledged(context, replaced);
    if (!moved_on) return moved_on.error();
    if (!*moved_on) continue;
    auto deleted = api::delete_stored_asset(context.client, replaced.asset_id, context.device_id, context.shutdown);
    if (!deleted) {
      // Tested before the other failures because it ends the whole loop; this asset and those
      // after it stay recorded.
      if (deleted.error().given_up()) return SyncEngineError(*deleted.error().api());
      // One failed deletion does not keep the remaining assets from their turn.
      if (!refused_for_good(deleted.error())) continue;
    }
    // Success and final refusal both end here. If the process dies before this write, the repeated
    // request is refused for a missing asset and the record still goes.
    if (auto forgotten = forget(context, replaced); !forgotten) return forgotten;
  }
  return {};
}

}  // namespace orlix::sync::engine
