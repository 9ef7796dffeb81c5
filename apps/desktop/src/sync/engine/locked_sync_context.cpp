/*
 * Reads the account first, since its owner key selects the lock, and compares the session
 * generation both before and after the steps that may wait.
 */
#include "sync/engine/locked_sync_context.h"

#include <utility>

#include "app/app_state.h"
#include "auth_store/auth_store.h"

namespace orlix::sync::engine {

EngineResult<LockedSyncContext> open_locked_sync_context(const app::AppState& state,
                                                         std::uint64_t expected_generation) {
  auto account = current_sync_account(state);
  if (!account) return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  if (account->session_generation != expected_generation) {
    return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  }
  auto held = lock_sync_operation(state, account->owner_key);
  if (!held) return held.error();
  auto context = open_sync_context(state, account->owner_key, expected_generation);
  if (!context) return context.error();
  // The session may have changed while the locks were awaited or the context was opened. Returning
  // here destroys the context first and then releases the locks.
  if (state.auth_store()->clerk_session_generation() != expected_generation) {
    return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  }
  return LockedSyncContext{std::move(*held), std::move(*context)};
}

}  // namespace orlix::sync::engine
