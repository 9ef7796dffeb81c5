/*
 * Ties a request to the session its screen was shown in by comparing session generations, and
 * gathers the account's owner key, database and sync runtime for it. The two account functions
 * differ in which failure wins when the user has signed out.
 */
#include "sync/engine/session_account.h"

#include <utility>

#include "contracts/account_session.h"
#include "app/app_state.h"
#include "auth_store/auth_store.h"

namespace orlix::sync::engine {

EngineResult<void> ensure_session_generation(const app::AppState& state, std::uint64_t expected_generation) {
  if (state.auth_store()->clerk_session_generation() == expected_generation) return {};
  return SyncEngineError(SyncEngineError::Kind::AccountChanged);
}

EngineResult<SyncAccount> signed_in_sync_account(const app::AppState& state, std::uint64_t expected_generation) {
  const auth::AuthStore& store = *state.auth_store();
  std::string owner_key = store.local_owner_key();
  if (owner_key == contracts::kSignedOutOwnerKey) return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  // Tested after the owner key is copied, so a session change before the copy is noticed.
  if (store.clerk_session_generation() != expected_generation) {
    return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  }
  if (!state.db()) return database_error();
  return SyncAccount{std::move(owner_key), state.db(), expected_generation, state.sync_runtime()};
}

EngineResult<SyncAccount> session_sync_account(const app::AppState& state, std::uint64_t expected_generation) {
  // Runs first so that a stale generation wins over NotAuthenticated.
  if (auto current = ensure_session_generation(state, expected_generation); !current) return current.error();
  auto account = signed_in_sync_account(state, expected_generation);
  if (!account) return account.error();
  // Catches a session change during the copy.
  if (auto current = ensure_session_generation(state, expected_generation); !current) return current.error();
  return account;
}

}  // namespace orlix::sync::engine
