// The open sync conflicts of the signed-in account as the front end asks for them, bound to the session
// generation it saw: the list, one conflict with its documents, and a resolution followed by the sync the
// user would otherwise start by hand.
//   auto listed = engine::list_account_sync_conflicts(state, generation);   // not_authenticated, account_changed
//   auto reply = engine::resolve_account_sync_conflict(app, generation, {id, strategy, snapshot});
// Every call first checks the account: NotAuthenticated when nobody is signed in (whatever the generation),
// AccountChanged when the generation differs, Database without a database. All block on the database (the
// resolution also on the network): call them from the blocking pool.
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/sync/sync_resolution_reply.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_conflicts.h"

namespace orlix::app {
struct AppHandle;
}

namespace orlix::sync::engine {

// list_open_sync_conflicts on a connection of the account; AccountChanged when the session moved meanwhile.
ConflictResult<std::vector<SyncConflictResponse>> list_account_sync_conflicts(const app::AppState& state,
                                                                              std::uint64_t expected_generation);

// load_sync_conflict on a connection of the account; AccountChanged when the session moved meanwhile.
ConflictResult<SyncConflictResponse> load_account_sync_conflict(const app::AppState& state,
                                                                std::uint64_t expected_generation,
                                                                std::int64_t conflict_id);

// resolve_conflict for the account; taking the remote version announces "workouts-updated". Then, while sync
// is on, run_requested_sync: its summary or its error code is the reply, and the resolution stands either way.
// Both are null while sync is off (or its switch does not read).
ConflictResult<SyncResolutionReply> resolve_account_sync_conflict(app::AppHandle& app,
                                                                  std::uint64_t expected_generation,
                                                                  const ConflictResolutionRequest& request);

}  // namespace orlix::sync::engine
