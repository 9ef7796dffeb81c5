// The reply of get_recording_mode: what is recording now, for the front end's indicators. JSON null when
// nothing records, else {"mode","phase","startedAt","durationMs","maxDurationMs","hasCursorContext"}.
//   const std::string reply = dictation::recording_mode_json(state.capture().recording_mode_snapshot(), now);
#pragma once

#include <optional>
#include <string>

#include "app/capture_coordinator.h"
#include "orlix/core/timestamp.h"

namespace orlix::dictation {

// Mode and phase lower-cased ("dictation"/"meeting"; "starting"/"active"/"stopping"), "startedAt" RFC 3339
// ending "+00:00" with only the fraction digits needed, "durationMs" the whole milliseconds from the start to
// `now`, "maxDurationMs" the dictation time limit (360000) or null for a meeting.
std::string recording_mode_json(const std::optional<app::RecordingModeSnapshot>& snapshot, time::Timestamp now);

}  // namespace orlix::dictation
