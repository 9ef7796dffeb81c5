/*
 * Runs a caller-supplied sync step repeatedly on the blocking pool while an account is still
 * catching up. queue_activation_sync packs its arguments into a detached task, which enters
 * activation_sync_loop. After each successful step the loop announces changes, then re-reads the
 * account and its stored phase before deciding on another pause.
 */
#include "sync/engine/activation_sync.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "orlix/core/log.h"
#include "sync/engine/fitness_update_event.h"

namespace orlix::sync::engine {
namespace {

constexpr std::string_view kActivationSyncLogTarget = "orlix::sync::engine";
constexpr std::chrono::seconds kStepPause{1};

// The account is still the one activated and still bootstrapping.
bool still_bootstrapping(const app::AppState& state, std::string_view owner_key, std::uint64_t generation) {
  auto account = current_sync_account(state);
  if (!account || account->owner_key != owner_key || account->session_generation != generation) return false;
  auto phase = read_state(*account->db, owner_key, state_key::kRecoveryPhase);
  // Two layers are tested: a failed read and an absent entry both count as no longer
  // bootstrapping.
  return phase && *phase == std::optional<std::string>("bootstrap");
}

}  // namespace

void activation_sync_loop(const app::AppState& state, platform::EventSink& events, std::string_view owner_key,
                          std::uint64_t generation, const BackgroundSyncStep& step) {
  for (int steps = 1;; ++steps) {
    auto ran = step(state, owner_key, generation);
    if (!ran) {
      if (ran.error().kind() != SyncEngineError::Kind::AccountChanged) {
        log::warn(kActivationSyncLogTarget, "Encrypted sync bootstrap will resume in the background error_code={}", ran.error().code());
      }
      return;
    }
    // Announced before the stop checks, so the last step's changes are reported too.
    if (*ran) announce_fitness_change(events, **ran);
    // Step 100 returns here without a pause, so a full run has 99 pauses.
    if (!*ran || !still_bootstrapping(state, owner_key, generation) || steps == kMaxActivationSteps) return;
    time::SteadyClock& clock = state.steady_clock();
    if (!clock.sleep_until(clock.now() + kStepPause, state.shutdown_token())) return;
  }
}

void queue_activation_sync(app::AppHandle& app, const SyncAccount& account, std::uint64_t generation,
                           BackgroundSyncStep step) {
  // The init captures hold their own owner_key and state, since the task can outlive this call's
  // arguments; events is captured by reference, so the sink must outlive the task.
  app.runtime.run_blocking([&events = app.platform.events, state = app.state, owner_key = account.owner_key,
                            generation, step = std::move(step)] {
    activation_sync_loop(*state, events, owner_key, generation, step);
  });
}

}  // namespace orlix::sync::engine
