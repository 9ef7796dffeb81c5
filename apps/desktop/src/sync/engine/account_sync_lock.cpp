/*
 * Opens the account's lock file and takes an exclusive flock on it without waiting; the returned
 * object owns the descriptor, and closing it releases the lock.
 */
#include "sync/engine/account_sync_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/app_state.h"
#include "app/private_files.h"
#include "orlix/sync/digest.h"

namespace orlix::sync::engine {

AccountSyncLock::~AccountSyncLock() {
  // A moved-from lock holds -1 and closes nothing, so the descriptor is closed once, by the last
  // owner.
  if (fd_ >= 0) ::close(fd_);
}

std::string account_sync_lock_file_name(std::string_view account_scope) {
  return sha256_hex(account_scope) + ".lock";
}

EngineResult<AccountSyncLock> try_acquire_account_sync_file_lock(const std::filesystem::path& lock_folder,
                                                                 std::string_view account_scope) {
  if (lock_folder.empty()) return database_error();
  const std::filesystem::path file = lock_folder / account_sync_lock_file_name(account_scope);
  // A true result here means that the folder could not be prepared.
  if (private_files::create_private_directory(lock_folder)) return database_error();
  std::error_code ec;
  const int fd = private_files::open_private_file_for_append(file, ec);
  if (fd < 0) return database_error();
  AccountSyncLock lock(fd);  // closes the descriptor on every way out below
  int locked = 0;
  // A signal can interrupt the call before it decides anything, so EINTR means trying again.
  // EWOULDBLOCK means that another descriptor has the lock, and is reported as SyncBusy.
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    return SyncEngineError(errno == EWOULDBLOCK ? SyncEngineError::Kind::SyncBusy : SyncEngineError::Kind::Database);
  }
  return lock;
}

EngineResult<AccountSyncLock> acquire_account_sync_lock(const app::AppState& state, std::string_view account_scope) {
  return try_acquire_account_sync_file_lock(state.sync_locks_dir(), account_scope);
}

}  // namespace orlix::sync::engine
