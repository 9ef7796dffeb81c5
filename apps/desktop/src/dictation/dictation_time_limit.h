// The time limit of a running dictation: 330 s after its session started the front end hears
// "dictation-warning" with the 30 s left, at 360 s "dictation-timeout", each only while that same dictation
// (known by its session's start, to the nanosecond) still runs and is not stopping. The two deadlines are timers
// on the state's steady clock counted from the session's steady start: no thread waits for them, and the watch
// ends as soon as its session ends. The watch stops nothing itself.
//   watch_dictation_time_limit(app, *session);
#pragma once

#include <chrono>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"

namespace orlix::dictation {

inline constexpr std::chrono::seconds kDictationWarningAfter{330};
inline constexpr std::chrono::seconds kDictationTimeoutAfter{360};

// Arms the watch of `session` on the app's timers; returns at once.
void watch_dictation_time_limit(const app::AppHandle& app, const app::RecordingSession& session);

}  // namespace orlix::dictation
