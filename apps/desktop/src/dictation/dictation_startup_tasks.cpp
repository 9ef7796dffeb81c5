#include "dictation/dictation_startup_tasks.h"

#include <chrono>
#include <utility>

#include "dictation/cursor_context_capture.h"
#include "dictation/cursor_context_checks.h"
#include "dictation/dictation_log.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

void run_startup_cursor_context_capture(const app::AppHandle& app, std::uint64_t generation) {
  const auto context = capture_cursor_context(app.platform.desktop_input, app.state->clock(), app.runtime.stop_token());
  if (!is_usable_cursor_context(context)) {
    log::debug(kDictationTarget, "Discarding unusable cursor context during startup: {} ({})",
               log::untrusted(context.app_name), log::untrusted(context.bundle_id));
    return;
  }
  if (!app.state->capture().attach_startup_cursor_context(generation, context)) return;
  log::info(kDictationTarget, "Captured cursor context: {}", log::untrusted(describe_cursor_context_for_logs(context)));
}

void spawn_startup_cursor_context_capture(const app::AppHandle& app, std::uint64_t generation) {
  const app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, generation] { run_startup_cursor_context_capture(*handle, generation); });
}

void run_direct_live_dictation_startup(app::AppHandle& app, DirectLiveDictationStartup startup) {
  const app::AppState& state = *app.state;
  const auto& stamp = startup.stamp;
  if (!live_startup_still_current(state, stamp)) {
    log::debug(kDictationTarget, "Skipping live dictation startup for stale generation={}", stamp.dictation_generation);
    return;
  }
  if (!live_startup_still_current(state, stamp)) return;

  auto& clock = state.steady_clock();
  const auto started = clock.now();
  auto frames = startup.audio->chunks();
  const std::uint32_t sample_rate_hz = contracts::capture_sample_rate_or_fallback(*startup.audio);
  auto vocabulary = build_dictation_vocabulary_with_budget(app, "direct-live", stamp.owner.owner_key);
  const std::size_t vocab_terms = vocabulary ? vocabulary->size() : 0;
  if (!live_startup_still_current(state, stamp)) {
    log::debug(kDictationTarget, "Skipping live dictation startup after vocabulary build for stale generation={}",
               stamp.dictation_generation);
    return;
  }

  auto session = startup.manager->start_with_vocabulary_owned(vocabulary ? std::move(*vocabulary)
                                                                         : std::vector<std::string>{},
                                                              std::move(frames), sample_rate_hz);
  if (!session) {
    log::warn(kDictationTarget, "Failed to start dictation live transcription: {}. Falling back to batch mode.",
              log::untrusted(session.error().to_string()));
    return;
  }
  if (live_startup_still_current(state, stamp)) {
    log::info(kDictationTarget,
              "Dictation live transcription started (source: {}Hz -> 16kHz, startup_ms={}, vocab_terms={})",
              sample_rate_hz, std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started).count(),
              vocab_terms);
    return;
  }
  log::info(kDictationTarget,
            "Dictation ended during live startup; removing only its stale direct session (generation={}, "
            "session_generation={})",
            stamp.dictation_generation, *session);
  (void)startup.manager->abort_if_current(*session);
}

void spawn_direct_live_dictation_startup(app::AppHandle& app, DirectLiveDictationStartup startup) {
  app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, startup = std::move(startup)]() mutable {
    run_direct_live_dictation_startup(*handle, std::move(startup));
  });
}

}  // namespace orlix::dictation
