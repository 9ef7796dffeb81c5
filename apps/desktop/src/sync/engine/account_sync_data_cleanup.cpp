/*
 * Removes one account's sync data from the device in a fixed order: spool directory, audio
 * transfers, keys, device identity, database rows and last the published status. Each step runs
 * only if those before it succeeded, and both locks are held until the method returns.
 */
#include "sync/engine/account_sync_data_cleanup.h"

#include <mutex>
#include <string>

#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/assets/local_asset_purge.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/root_keys.h"
#include "sync/key_store_tasks.h"

namespace orlix::sync::engine {
namespace {

error::Error as_error(const SyncEngineError& e) { return error::Error::external_service(e.to_string()); }

class AccountSyncDataCleanup final : public app::AccountSyncCleanup {
 public:
  explicit AccountSyncDataCleanup(AccountSyncDataCleanupDeps deps) : deps_(std::move(deps)) {}

  Status remove_account_sync_data(std::string_view account_scope) override {
    auto lock = try_acquire_account_sync_file_lock(deps_.sync_locks_dir, account_scope);
    if (!lock) return as_error(lock.error());
    // Taken after the file lock, the order that account_sync_lock.h asks for. The file lock fails
    // at once when held elsewhere, whereas this waits for a running operation to end.
    std::lock_guard run(deps_.runtime->operation_mutex());
    if (auto removed = remove_bootstrap_spool_directory(deps_.data_folder, account_scope); !removed) {
      return as_error(removed.error());
    }
    if (!deps_.db) return error::Error::database_message("database not initialized");
    auto conn = deps_.db->acquire();
    if (!conn) return conn.error();
    if (auto purged = assets::purge_local_asset_transfers(**conn, account_scope); !purged) {
      return as_error(SyncEngineError(purged.error()));
    }
    if (auto deleted = delete_root_keys(deps_.credentials, account_scope); !deleted) return as_error(deleted.error());
    if (!key_store::delete_device_identity_task(*deps_.credentials, std::string(account_scope))) {
      return as_error(SyncEngineError(SyncEngineError::Kind::KeyStore));
    }
    // Comes after the keys, so when the key store fails the account's rows are still in the
    // database.
    if (auto cleared = db::LocalSyncRepository().clear_account_scope(**conn, account_scope); !cleared) return cleared;
    *deps_.runtime->status().write() = app::PublishedSyncStatus{};
    return ok();
  }

 private:
  AccountSyncDataCleanupDeps deps_;
};

}  // namespace

std::unique_ptr<app::AccountSyncCleanup> make_account_sync_data_cleanup(AccountSyncDataCleanupDeps deps) {
  // The cleanup uses the runtime's mutex and status without a null check, so one is created here
  // when none is given.
  if (!deps.runtime) deps.runtime = std::make_shared<app::SyncRuntime>();
  return std::make_unique<AccountSyncDataCleanup>(std::move(deps));
}

}  // namespace orlix::sync::engine
