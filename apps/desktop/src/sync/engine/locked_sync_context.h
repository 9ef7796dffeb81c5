// The frame of a sync command that talks to the service for the signed-in account: the account and its session
// generation checked, the account's lock file and then the operation mutex held, and the signed sync context
// opened for that same account and generation. Everything is released, in reverse order, with the value.
//   auto locked = engine::open_locked_sync_context(state, expected_generation);
//   if (!locked) return locked.error();                       // not_authenticated, account_changed, sync_busy
//   api::list_devices(locked->context.client, locked->context.device_id);
// Blocks on the file system, the mutex and the keyring: call it from the blocking pool.
#pragma once

#include <cstdint>

#include "sync/engine/sync_context.h"
#include "sync/engine/sync_operation_lock.h"

namespace orlix::sync::engine {

struct LockedSyncContext {
  SyncOperationLock held;  // declared first, so the context goes before the locks
  SyncContext context;
};

// NotAuthenticated when nobody is signed in; AccountChanged when the session generation is not
// `expected_generation`, before or after the locks; SyncBusy while another holder has the lock file; then
// the context's failure.
EngineResult<LockedSyncContext> open_locked_sync_context(const app::AppState& state,
                                                         std::uint64_t expected_generation);

}  // namespace orlix::sync::engine
