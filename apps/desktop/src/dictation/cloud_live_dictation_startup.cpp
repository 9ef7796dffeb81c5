#include "dictation/cloud_live_dictation_startup.h"

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cloud_live/cloud_live_transcription_manager.h"
#include "dictation/dictation_log.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/log.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

using Vocabulary = std::optional<std::vector<std::string>>;

struct RelayInputs {
  CaptureAccessToken token;
  Vocabulary vocabulary;
};

// The vocabulary as the build hands it over; the build bounds itself to its budget.
struct VocabularyBuild {
  std::mutex mu;
  std::condition_variable_any handed_over;
  bool finished = false;  // guarded by mu
  Vocabulary vocabulary;  // guarded by mu
};

// The token (on this thread) and the vocabulary (on a thread of its own), side by side; each wait bounds itself,
// and the wait for the vocabulary ends when the runtime shuts down.
RelayInputs fetch_token_and_vocabulary(app::AppHandle& app, const CloudLiveDictationStartup& startup) {
  auto build = std::make_shared<VocabularyBuild>();
  app.runtime.spawn_dedicated([build, handle = &app, owner_key = startup.stamp.owner.owner_key] {
    auto vocabulary = build_dictation_vocabulary_with_budget(*handle, "cloud-live", owner_key);
    std::lock_guard lock(build->mu);
    build->vocabulary = std::move(vocabulary);
    build->finished = true;
    build->handed_over.notify_all();
  });

  RelayInputs inputs;
  if (startup.access_token) {
    inputs.token = {startup.access_token, 0};
  } else {
    log::info(kDictationTarget, "No backend auth token at dictation start; waiting up to {}ms before cloud-live fallback",
              kRelayTokenWait.count());
    inputs.token = wait_for_capture_access_token(*app.state, startup.stamp.owner, kRelayTokenWait);
  }
  // Dropped unrun or still running at shutdown: the start goes on without a vocabulary.
  std::unique_lock lock(build->mu);
  build->handed_over.wait(lock, app.runtime.stop_token(), [&] { return build->finished; });
  inputs.vocabulary = std::move(build->vocabulary);
  return inputs;
}

}  // namespace

void run_cloud_live_dictation_startup(app::AppHandle& app, CloudLiveDictationStartup startup) {
  const app::AppState& state = *app.state;
  const auto& stamp = startup.stamp;
  auto& clock = state.steady_clock();
  const auto started = clock.now();

  auto [fetched_token, vocabulary] = fetch_token_and_vocabulary(app, startup);
  std::optional<std::string> token = std::move(fetched_token.token);
  std::uint64_t token_wait_ms = fetched_token.waited_ms;
  const std::size_t vocab_terms = vocabulary ? vocabulary->size() : 0;
  if (!token) {
    log::warn(kDictationTarget,
              "No backend auth token available after {}ms; using batch transcription fallback for this dictation",
              token_wait_ms);
    return;
  }
  if (token_wait_ms > 0) {
    log::info(kDictationTarget, "Backend auth token became available after {}ms; proceeding with cloud-live dictation",
              token_wait_ms);
  }
  if (!live_startup_still_current(state, stamp)) {
    log::debug(kDictationTarget, "Skipping cloud-live dictation startup for stale generation={}",
               stamp.dictation_generation);
    return;
  }
  if (!live_startup_still_current(state, stamp)) return;
  const std::uint32_t sample_rate_hz = contracts::capture_sample_rate_or_fallback(*startup.audio);
  if (!live_startup_still_current(state, stamp)) return;

  const auto& relay = state.cloud_live();
  bool auth_retry = false;
  for (;;) {
    auto session = relay->start_with_vocabulary_owned(*token, startup.language, vocabulary, startup.audio->chunks(),
                                                      sample_rate_hz);
    if (session) {
      if (live_startup_still_current(state, stamp)) {
        log::info(kDictationTarget,
                  "Dictation cloud-live transcription started (source: {}Hz -> 16kHz via backend relay, startup_ms={}, "
                  "token_wait_ms={}, vocab_terms={}, auth_retry={})",
                  sample_rate_hz, std::chrono::duration_cast<milliseconds>(clock.now() - started).count(),
                  token_wait_ms, vocab_terms, auth_retry);
        return;
      }
      log::debug(kDictationTarget,
                 "Cloud-live startup completed after capture end; removing only its stale relay session "
                 "(generation={}, session_generation={})",
                 stamp.dictation_generation, *session);
      (void)relay->abort_if_current(*session);
      return;
    }
    const std::string error = session.error().text();
    if (!auth_retry && session.error().kind() == cloud_live::StartFailureKind::TokenRefused) {
      auth_retry = true;
      log::warn(kDictationTarget, "Cloud-live startup auth error ({}). Waiting up to {}ms for refreshed token before retry.",
                log::untrusted(error), kRelayRefreshedTokenWait.count());
      const auto refreshed = wait_for_capture_access_token(state, stamp.owner, kRelayRefreshedTokenWait);
      token_wait_ms = saturating_add(token_wait_ms, refreshed.waited_ms);
      if (refreshed.token && *refreshed.token != *token) {
        if (!live_startup_still_current(state, stamp)) return;
        log::info(kDictationTarget, "Retrying cloud-live startup with refreshed backend token after {}ms extra wait",
                  refreshed.waited_ms);
        token = refreshed.token;
        continue;
      }
    }
    log::warn(kDictationTarget, "Failed to start dictation cloud-live transcription: {}. Falling back to batch mode.",
              log::untrusted(error));
    return;
  }
}

void spawn_cloud_live_dictation_startup(app::AppHandle& app, CloudLiveDictationStartup startup) {
  app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, startup = std::move(startup)]() mutable {
    run_cloud_live_dictation_startup(*handle, std::move(startup));
  });
}

}  // namespace orlix::dictation
