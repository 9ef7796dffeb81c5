// What account deletion removes of the deleted account's sync data on this device, under the account's sync
// lock and the operation mutex so that no sync run interleaves: the account's bootstrap spool, its audio
// transfer containers and rows with the recordings' remote asset links, the root key
// and the staged key, the device identity, the account's sync rows (outbox, conflicts, entity links, state),
// and the published runtime status.
//   deps.account_sync_cleanup = engine::make_account_sync_data_cleanup({...});   // in the composition root
// Blocks on the lock file, the keyring and the database: call it from the blocking pool.
#pragma once

#include <filesystem>
#include <memory>

#include "app/account_sync_cleanup.h"
#include "app/sync_runtime.h"

namespace orlix::db {
class ConnectionPool;
}
namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::engine {

struct AccountSyncDataCleanupDeps {
  platform::CredentialStore* credentials = nullptr;  // none: the keys cannot be removed, and the cleanup fails
  std::shared_ptr<db::ConnectionPool> db;
  std::shared_ptr<app::SyncRuntime> runtime;
  std::filesystem::path sync_locks_dir;
  std::filesystem::path data_folder;  // the recordings folder, which holds the bootstrap spools
};

// Fails with the first failure: "another ORLIX process is updating encrypted sync" while the account's lock is
// held elsewhere, the keyring's, or the database's. Nothing after the failed step is removed.
std::unique_ptr<app::AccountSyncCleanup> make_account_sync_data_cleanup(AccountSyncDataCleanupDeps deps);

}  // namespace orlix::sync::engine
