/*
 * Deletes an account's three sync entries from the credential store, then clears its rows in the
 * local database, returning at the first step that fails.
 */
#include "app/account_sync_cleanup.h"

#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "platform/credential_store.h"
#include "sync/key_store.h"

namespace orlix::app {
namespace {

class LocalAccountSyncCleanup final : public AccountSyncCleanup {
 public:
  LocalAccountSyncCleanup(platform::CredentialStore* credentials, std::shared_ptr<db::ConnectionPool> db)
      : credentials_(credentials), db_(std::move(db)) {}

  Status remove_account_sync_data(std::string_view account_scope) override {
    // With no credential store this step is skipped and only the rows are cleared.
    if (credentials_ != nullptr) {
      using namespace sync::key_store;
      // A failure here leaves the rows untouched, while entries deleted earlier in the loop stay
      // deleted.
      for (auto service : {kRootKeyService, kStagedRootKeyService, kDeviceAuthService}) {
        if (!delete_entry(*credentials_, account_scope, service)) {
          return error::Error::external_service("secure sync key storage failed");
        }
      }
    }
    // Checked after the keys, so this error does not mean that nothing was removed.
    if (!db_) return error::Error::database_message("database not initialized");
    auto conn = db_->acquire();
    if (!conn) return conn.error();
    return db::LocalSyncRepository().clear_account_scope(**conn, account_scope);
  }

 private:
  // Not owned: the store must outlive this object.
  platform::CredentialStore* credentials_;
  std::shared_ptr<db::ConnectionPool> db_;
};

}  // namespace

std::unique_ptr<AccountSyncCleanup> make_account_sync_cleanup(platform::CredentialStore* credentials,
                                                              std::shared_ptr<db::ConnectionPool> db) {
  return std::make_unique<LocalAccountSyncCleanup>(credentials, std::move(db));
}

}  // namespace orlix::app
