// The numbers a dictation's stop decides by: how long it ran, whether that was too short to keep or long
// enough to have hit the time limit, and how long its formatting may take before the raw transcript is pasted
// instead. Pure.
//   const auto duration_ms = dictation_duration_ms(*session, state.steady_clock().now());
//   if (is_too_short_dictation(duration_ms)) ...
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "app/capture_coordinator.h"
#include "orlix/core/steady_clock.h"

namespace orlix::dictation {

// A dictation shorter than this is discarded as an accidental key press.
inline constexpr std::int64_t kShortestDictationMs = 300;

// Whole milliseconds from the session's start to `now`, both on the steady clock, so that a wall clock set
// back while the dictation runs cannot make it look short (or negative).
std::int64_t dictation_duration_ms(const app::RecordingSession& session, time::SteadyClock::time_point now);

bool is_too_short_dictation(std::int64_t duration_ms);
// True from the dictation time limit on (360000 ms): the dictation was stopped by its timeout.
bool is_auto_stopped_dictation(std::int64_t duration_ms);

// The format stage's budget for `text`: 8 s plus one second per whole 250 characters (Unicode scalar
// values), at most 35 s.
std::chrono::seconds adaptive_dictation_format_stage_timeout(std::string_view text);

}  // namespace orlix::dictation
