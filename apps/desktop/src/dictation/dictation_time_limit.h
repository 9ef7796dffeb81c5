// The time limit of a running dictation: 330 s after its start the front end hears "dictation-warning" with
// the 30 s left, at 360 s "dictation-timeout", each only while that same dictation (known by its session's
// start, to the nanosecond) still runs. The watch stops nothing itself.
//   spawn_dictation_time_limit_watch(app, session->started_at);   // detached, on the blocking pool
#pragma once

#include <chrono>
#include <stop_token>

#include "app/app_handle.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/timestamp.h"
#include "platform/event_sink.h"

namespace orlix::dictation {

inline constexpr std::chrono::seconds kDictationWarningAfter{330};
inline constexpr std::chrono::seconds kDictationTimeoutAfter{360};

// The watch on the calling thread, its waits on `clock`; ends early when `stop` is requested. Blocks up to 360 s.
void watch_dictation_time_limit(platform::EventSink& events, const app::AppState& state, time::Timestamp started_at,
                                time::SteadyClock& clock, std::stop_token stop = {});

// The watch on the blocking pool, on the state's steady clock and the runtime's stop token.
void spawn_dictation_time_limit_watch(const app::AppHandle& app, time::Timestamp started_at);

}  // namespace orlix::dictation
