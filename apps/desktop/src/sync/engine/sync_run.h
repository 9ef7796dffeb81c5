// One sync run of the signed-in account, in its nested steps:
//   - run_requested_sync: the run the user asked for (sync now, or after resolving a conflict), with audio,
//     announcing a change of workout data;
//   - background_sync_step: whether the background loop runs the account now (sync on, no bootstrap waiting
//     for its retry time), then the guarded run without audio;
//   - run_locked_sync: the guarded run every caller uses: the account checks, the account's lock file and the
//     operation mutex held for the whole run, the sync context;
//   - run_sync: the runtime status published around the sync session, which runs the sync cycle.
//   auto summary = engine::run_locked_sync(state, std::nullopt, expected_generation, /*audio=*/true);
//   if (!summary) return summary.error();   // "sync_busy" at once when another run holds the account
// Every step blocks on the network, the keyring, files and the database: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_context.h"

namespace orlix::app {
struct AppHandle;
class AppState;
}  // namespace orlix::app

namespace orlix::sync::engine {

// run_locked_sync at `expected_generation` with audio; "workouts-updated" follows a run that changed workout
// data.
EngineResult<SyncSummary> run_requested_sync(app::AppHandle& app, std::uint64_t expected_generation);

// Runs the account unless sync is off for it, or it waits in the bootstrap phase for a retry time still
// ahead (then none, and no lock is taken). NotAuthenticated when nobody is signed in, AccountChanged when an
// expected owner key or generation is given and differs, Database for a recovery phase that does not read;
// then run_locked_sync's result with the account's generation and no audio.
EngineResult<std::optional<SyncSummary>> background_sync_step(const app::AppState& state,
                                                              const std::optional<std::string>& expected_owner_key,
                                                              std::optional<std::uint64_t> expected_generation);

// NotAuthenticated when nobody is signed in; AccountChanged when an expected owner key or generation is given
// and differs; Disabled when sync is off; SyncBusy when another holder has the account's lock file (before
// anything else is done). Then, holding the lock file and the operation mutex, the context and run_sync; or,
// while the account's cloud erasure is pending, the erasure finished instead of a sync (finish_pending_erasure:
// Disabled once it is complete).
EngineResult<SyncSummary> run_locked_sync(const app::AppState& state,
                                          const std::optional<std::string>& expected_owner_key,
                                          std::optional<std::uint64_t> expected_generation, bool audio);

// Publishes the phase scanning, rebuilds fitness derivations a pull left dirty, runs the sync session with the
// sync cycle, and records the outcome in the runtime status: idle with the completion time, or offline
// (code "offline") / error with the failure's code. For a caller that already holds the account's lock file
// and the operation mutex.
EngineResult<SyncSummary> run_sync(SyncContext& context, bool audio);

}  // namespace orlix::sync::engine
