// Both exclusions a sync operation on one account holds, taken in their fixed order: the account's lock file
// (across processes; fails at once with sync_busy when held), then the in-process operation mutex of the
// sync runtime (waits). Runs, conflict resolutions, the key and device commands and the audio operations all
// take it before they open a sync context.
//   auto held = engine::lock_sync_operation(state, scope);  if (!held) return held.error();   // sync_busy
//   ...                                              // the whole operation; both released when `held` goes
// Blocks on the file system and on the mutex: call it from the blocking pool, never twice for one account on
// one thread.
#pragma once

#include <mutex>
#include <string_view>

#include "sync/engine/account_sync_lock.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

class SyncOperationLock {
 public:
  SyncOperationLock(AccountSyncLock file_lock, std::unique_lock<std::mutex> operation)
      : operation_(std::move(operation)), file_lock_(std::move(file_lock)) {}

 private:
  // The lock file goes first: an operation waiting on the mutex in this process (a conflict resolution) may
  // run a sync of its own as soon as it has it, and that sync would find the file still held and fail busy.
  std::unique_lock<std::mutex> operation_;
  AccountSyncLock file_lock_;
};

// The account's lock file in the state's lock folder (SyncBusy, Database as acquire_account_sync_lock), then
// the operation mutex of the state's sync runtime.
EngineResult<SyncOperationLock> lock_sync_operation(const app::AppState& state, std::string_view account_scope);

}  // namespace orlix::sync::engine
