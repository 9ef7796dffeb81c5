// The per-account sync lock: an exclusive advisory lock (flock) on an empty file of the lock folder named by
// the SHA-256 hex of the account scope and ".lock", so the file name never holds the account. It excludes a
// second holder in this process and a second copy of the application alike, and is taken without waiting.
//   auto lock = engine::acquire_account_sync_lock(*state, scope);  if (!lock) return lock.error();  // sync_busy
//   ...                                              // the whole guarded operation; released when `lock` goes
// The file is created when missing and never written, truncated or deleted. Blocks on the file system: call it
// from the blocking pool. Take it before the sync operation mutex, and never twice for one account on one
// thread (the second attempt fails with sync_busy).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "sync/engine/sync_state.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

// Holding it is holding the lock; the descriptor is closed, and the lock released, when it is destroyed.
class AccountSyncLock {
 public:
  explicit AccountSyncLock(int fd) : fd_(fd) {}
  AccountSyncLock(AccountSyncLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  AccountSyncLock& operator=(AccountSyncLock&&) = delete;
  AccountSyncLock(const AccountSyncLock&) = delete;
  ~AccountSyncLock();

 private:
  int fd_;
};

// "<64 lower-case hex digits of SHA-256(account_scope)>.lock".
std::string account_sync_lock_file_name(std::string_view account_scope);

// Creates `lock_folder` with its parents, opens (creating, never truncating) the account's file and locks it.
// SyncBusy when another descriptor holds the lock; Database for anything else (no folder given, a folder or
// file that cannot be created or opened, another lock failure). The system's error is dropped.
EngineResult<AccountSyncLock> try_acquire_account_sync_file_lock(const std::filesystem::path& lock_folder,
                                                                 std::string_view account_scope);

// The lock of `account_scope` in the state's lock folder.
EngineResult<AccountSyncLock> acquire_account_sync_lock(const app::AppState& state, std::string_view account_scope);

}  // namespace orlix::sync::engine
