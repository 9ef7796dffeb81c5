/*
 * Erases an account's cloud data and then this device's sync leftovers, by two routes that share
 * one remote delete and one local wipe. The direct route records the pending mark before it
 * contacts the service. The finishing route first asks the service whether there is still
 * something to delete. Each step returns at its first error, so the wipe starts only once the
 * remote side is settled.
 */
#include "sync/engine/cloud_erasure.h"

#include "orlix/core/white_space.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/assets/local_asset_purge.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/locked_sync_context.h"
#include "sync/engine/root_keys.h"
#include "sync/engine/session_account.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

EngineResult<void> clear_account_sync_rows(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (!db::LocalSyncRepository(*context.clock).clear_account_scope(**conn, context.account_scope)) {
    return database_error();
  }
  return {};
}

EngineResult<void> purge_asset_transfers(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (auto purged = assets::purge_local_asset_transfers(**conn, context.account_scope); !purged) {
    return SyncEngineError(purged.error());
  }
  return {};
}

EngineResult<void> delete_remote_data(const SyncContext& context) {
  if (auto deleted = api::delete_cloud_data(context.client); !deleted) return SyncEngineError(deleted.error());
  return {};
}

}  // namespace

bool is_erasure_confirmation(std::string_view confirmation) {
  return text::trim_white_space(confirmation) == "DELETE";
}

EngineResult<void> wipe_local_sync_data(const SyncContext& context) {
  if (auto purged = purge_asset_transfers(context); !purged) return purged;
  if (auto removed = remove_bootstrap_spool_directory(context.data_folder, context.account_scope); !removed) {
    return removed;
  }
  if (auto deleted = delete_root_keys(context.credentials, context.account_scope); !deleted) return deleted;
  // Has to stay last, because the pending mark is among these rows. If it went earlier and the
  // keyring then failed, the root key would stay behind with no mark left to make a later run
  // finish the job.
  return clear_account_sync_rows(context);
}

EngineResult<void> erase_cloud_data(const SyncContext& context) {
  if (auto marked = write_state(*context.db, context.account_scope, state_key::kCloudErasurePending, "true");
      !marked) {
    return marked;
  }
  if (auto deleted = delete_remote_data(context); !deleted) return deleted;
  return wipe_local_sync_data(context);
}

EngineResult<void> erase_account_cloud_data(const app::AppState& state, std::uint64_t expected_generation) {
  // Comes before the lock is sought, so a stale request gets AccountChanged and not whichever
  // error opening the context would give first.
  if (auto current = ensure_session_generation(state, expected_generation); !current) return current;
  auto locked = open_locked_sync_context(state, expected_generation);
  if (!locked) return locked.error();
  return erase_cloud_data(locked->context);
}

SyncEngineError finish_pending_erasure(const SyncContext& context) {
  auto status = api::fetch_sync_status(context.client, context.device_id);
  if (status) {
    if (auto deleted = delete_remote_data(context); !deleted) return deleted.error();
  } else if (status.error().kind() == SyncApiError::Kind::DeviceNotRegistered) {
    // An erasure that got through remotely but stopped before the wipe can leave the device
    // unknown to the service, so this error alone does not mean failure. If no realm exists,
    // nothing remains to delete and the wipe may go on. If one does, the function returns before
    // the wipe, so the local keys and the pending mark are kept.
    auto unsigned_status = api::fetch_sync_status_unsigned(context.client);
    if (!unsigned_status) return SyncEngineError(unsigned_status.error());
    if (unsigned_status->realm_exists) return SyncEngineError(SyncEngineError::Kind::RecoveryRequired);
  } else {
    return SyncEngineError(status.error());
  }
  if (auto wiped = wipe_local_sync_data(context); !wiped) return wiped.error();
  return SyncEngineError(SyncEngineError::Kind::Disabled);
}

}  // namespace orlix::sync::engine
