// The signed-in account as an operation the front end asked for sees it: bound to the session generation the
// front end saw (`expectedAuthGeneration`), so that a screen shown before a sign-in, a sign-out or a session
// change acts on nothing.
//   auto account = engine::signed_in_sync_account(state, generation);   // not_authenticated, account_changed
//   auto account = engine::session_sync_account(state, generation);     // account_changed first
// Only reads the state; nothing here blocks, so they run on any thread.
#pragma once

#include <cstdint>

#include "sync/engine/sync_context.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

// AccountChanged when the session generation is no longer `expected_generation`.
EngineResult<void> ensure_session_generation(const app::AppState& state, std::uint64_t expected_generation);

// The signed-in account at `expected_generation`: NotAuthenticated when nobody is signed in (whatever the
// generation), AccountChanged when the generation differs, Database when the state has no database.
EngineResult<SyncAccount> signed_in_sync_account(const app::AppState& state, std::uint64_t expected_generation);

// As signed_in_sync_account, with the generation checked before and after the account is copied: a stale
// screen answers AccountChanged even when nobody is signed in any more.
EngineResult<SyncAccount> session_sync_account(const app::AppState& state, std::uint64_t expected_generation);

}  // namespace orlix::sync::engine
