// Removes this device's sync credentials and sync bookkeeping of one account, after the backend deleted the
// account: the sync root key, its staged rotation copy and the device identity in the keyring, and the
// account's local sync rows. The account deletion command calls it; tests give a recording fake.
// Blocks on the keyring and the database: call it from the blocking pool.
#pragma once

#include <memory>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::platform {
class CredentialStore;
}
namespace orlix::db {
class ConnectionPool;
}

namespace orlix::app {

class AccountSyncCleanup {
 public:
  virtual ~AccountSyncCleanup() = default;
  // Removes everything of `account_scope` (the owner key); an item that is already gone counts as removed.
  // Stops at the first failure and returns it.
  virtual Status remove_account_sync_data(std::string_view account_scope) = 0;
};

// The cleanup of this build: the three keyring items (root key, then the staged copy, then the device
// identity) through the sync key store on `credentials` (none: nothing is kept in a keyring, so nothing to remove), then the
// account's outbox, conflicts, entity links and state rows in `db`. The sync engine's lock file, run lock,
// bootstrap spool and encrypted audio transfers do not exist in this build, so there is nothing of them to
// remove.
std::unique_ptr<AccountSyncCleanup> make_account_sync_cleanup(platform::CredentialStore* credentials,
                                                              std::shared_ptr<db::ConnectionPool> db);

}  // namespace orlix::app
