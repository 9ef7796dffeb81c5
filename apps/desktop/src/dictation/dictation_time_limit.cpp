#include "dictation/dictation_time_limit.h"

#include "dictation/dictation_start_support.h"

namespace orlix::dictation {

void watch_dictation_time_limit(platform::EventSink& events, const app::AppState& state, time::Timestamp started_at,
                                time::SteadyClock& clock, std::stop_token stop) {
  const auto start = clock.now();
  if (!clock.sleep_until(start + kDictationWarningAfter, stop)) return;
  if (!dictation_session_still_current(state, started_at)) return;
  const auto seconds_left = std::chrono::duration_cast<std::chrono::seconds>(kDictationTimeoutAfter -
                                                                              kDictationWarningAfter);
  (void)events.emit_json("dictation-warning", std::to_string(seconds_left.count()));
  if (!clock.sleep_until(start + kDictationTimeoutAfter, stop)) return;
  if (!dictation_session_still_current(state, started_at)) return;
  (void)events.emit_json("dictation-timeout", "null");
}

void spawn_dictation_time_limit_watch(const app::AppHandle& app, time::Timestamp started_at) {
  const app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, started_at] {
    watch_dictation_time_limit(handle->platform.events, *handle->state, started_at, handle->state->steady_clock(),
                               handle->runtime.stop_token());
  });
}

}  // namespace orlix::dictation
