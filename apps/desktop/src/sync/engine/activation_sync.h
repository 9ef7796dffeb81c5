// After an account's sync was switched on, imported or recovered: background sync steps back to back, one
// second apart, while the account stays in the recovery phase "bootstrap", so that a first bootstrap does not
// wait for the regular background interval. At most 100 steps; the regular background loop carries on after.
//   engine::queue_activation_sync(app, *account, generation, background_step);   // returns at once
// The step is the background sync step (it takes the account's lock like any background run, so a sync already
// running makes it fail with sync_busy and the loop stop). Waits on the state's steady clock; the state's
// shutdown token ends a wait, and the loop, at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "orlix/sync/sync_status_records.h"
#include "platform/event_sink.h"
#include "sync/engine/sync_context.h"

namespace orlix::app {
struct AppHandle;
}

namespace orlix::sync::engine {

inline constexpr int kMaxActivationSteps = 100;

// One background step for the expected account and generation: the run's summary, nothing when the account
// was skipped (sync off, or a bootstrap retry time not reached), or the run's error.
using BackgroundSyncStep = std::function<EngineResult<std::optional<SyncSummary>>(
    const app::AppState& state, std::string_view expected_owner_key, std::uint64_t expected_generation)>;

// Runs `step` up to 100 times; a step whose run changed workout data announces it on `events`, as the regular
// background loop does. Stops silently on account_changed, with the WARN line "Encrypted sync bootstrap
// will resume in the background" (error_code) on any other error; stops when a step did nothing, when the
// signed-in account or its generation is no longer `owner_key` and `generation`, or when "recovery_phase" is
// not exactly "bootstrap" (or cannot be read). Blocks: run it on the blocking pool.
void activation_sync_loop(const app::AppState& state, platform::EventSink& events, std::string_view owner_key,
                          std::uint64_t generation, const BackgroundSyncStep& step);

// Starts activation_sync_loop for `account` at `generation` as a detached task on the blocking pool of the
// handle's runtime and returns at once. Callers release the account's lock and the operation mutex first.
void queue_activation_sync(app::AppHandle& app, const SyncAccount& account, std::uint64_t generation,
                           BackgroundSyncStep step);

}  // namespace orlix::sync::engine
