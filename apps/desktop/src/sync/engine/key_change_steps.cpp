/*
 * Supplies the building blocks that key-changing commands chain together, turning failures of the
 * database, the asset purge and the service into SyncEngineError so that callers handle one error
 * type. The asset purge has two entries: one joins the caller's connection and transaction, the
 * other leases its own connection and delegates to the first.
 */
#include "sync/engine/key_change_steps.h"

#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_asset_transfers.h"
#include "orlix/db/transaction.h"
#include "sync/assets/local_asset_purge.h"
#include "sync/domain/own_asset_changes.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {

// The owner key and generation are copied into the closure, but the auth store is read afresh on
// each call. A changed generation fails the check even when the owner key is still the same.
SessionCheck session_check(const app::AppState& state, std::string owner_key, std::uint64_t session_generation) {
  return [&state, owner_key = std::move(owner_key), session_generation]() -> EngineResult<void> {
    const auth::AuthStore& store = *state.auth_store();
    if (store.clerk_session_generation() != session_generation || store.local_owner_key() != owner_key) {
      return SyncEngineError(SyncEngineError::Kind::AccountChanged);
    }
    return {};
  };
}

EngineResult<void> forget_remote_assets(db::Connection& conn, const SyncContext& context, ReplacedAssets replaced) {
  auto tx = db::Transaction::begin_part(conn);
  if (!tx) return database_error();
  // Collected before the purge, which removes the very links this lookup goes by; afterwards there
  // would be no way to tell which notes to record as changed.
  auto held = domain::notes_held_with_remote_assets(conn, context.account_scope, context.local_user_id,
                                                    *context.clock);
  if (!held) return database_error();
  // Also ahead of the purge, while the account's remote assets are still recorded locally. With
  // Forget this step is skipped, so nothing is kept for later deletion.
  if (replaced == ReplacedAssets::DeleteOnceReplaced &&
      !db::SyncAssetTransferRepository().keep_replaced_assets(conn, context.account_scope, context.clock->now())) {
    return database_error();
  }
  if (auto purged = assets::purge_local_asset_transfers(conn, context.account_scope); !purged) {
    return SyncEngineError(purged.error());
  }
  if (!domain::record_own_asset_change(conn, context.account_scope, context.local_user_id, *held, *context.clock)) {
    return database_error();
  }
  if (!tx->commit()) return database_error();
  return {};
}

EngineResult<void> purge_account_asset_transfers(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  return forget_remote_assets(**conn, context, ReplacedAssets::Forget);
}

SyncEngineError remote_error(SyncApiError::Kind kind) { return SyncEngineError(SyncApiError(kind)); }

EngineResult<SyncStatusResponse> fetch_signed_status(const SyncContext& context) {
  auto status = api::fetch_sync_status(context.client, context.device_id);
  if (!status) return SyncEngineError(std::move(status).error());
  return std::move(*status);
}

EngineResult<SyncStatusResponse> fetch_unsigned_status(const SyncContext& context) {
  auto status = api::fetch_sync_status_unsigned(context.client);
  if (!status) return SyncEngineError(std::move(status).error());
  return std::move(*status);
}

// Without a realm the reported epoch is ignored and 1 is returned. With a realm, epoch 7 comes
// back as 7, while 0 is refused.
EngineResult<std::uint32_t> registration_key_epoch(const SyncStatusResponse& status) {
  if (!status.realm_exists) return 1u;
  if (status.key_epoch == 0) return remote_error(SyncApiError::Kind::InvalidResponse);
  return status.key_epoch;
}

}  // namespace orlix::sync::engine
