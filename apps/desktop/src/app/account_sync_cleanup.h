// Removes this device's sync credentials and sync bookkeeping of one account, after the backend deleted the
// account. The account deletion command calls it; the sync engine implements it (its lock, its keys, its
// rows), and the composition root hands that implementation to the state.
// Blocks on the lock file, the keyring and the database: call it from the blocking pool.
#pragma once

#include <string_view>

#include "orlix/core/result.h"

namespace orlix::app {

class AccountSyncCleanup {
 public:
  virtual ~AccountSyncCleanup() = default;
  // Removes everything of `account_scope` (the owner key); an item that is already gone counts as removed.
  // Stops at the first failure and returns it.
  virtual Status remove_account_sync_data(std::string_view account_scope) = 0;
};

}  // namespace orlix::app
