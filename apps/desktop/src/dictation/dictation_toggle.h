// One key or button for dictation: starts one when nothing records, stops the running one (its text formatted
// as asked and pasted), and refuses while another kind of capture records. It decides on what records at the
// moment it looks, in its turn among the dictation's control commands, so it sees every start and stop sent
// before it; a capture of another kind that starts or ends right after meets the start's or the stop's checks.
//   auto toggled = dictation::toggle_dictation(app, /*format_with_ai=*/true);
//   if (!toggled && toggled.error().kind() == ToggleFailureKind::OtherCapture) ...
// Blocks like the start or the stop it runs: run it on the blocking pool.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/dictation_lane.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::dictation {

inline constexpr std::string_view kToggleStarted = "started";
inline constexpr std::string_view kToggleStopped = "stopped";

// How a toggle fails, with the text the front end shows.
enum class ToggleFailureKind {
  OtherCapture,  // "Currently recording in a different mode. Stop that first.": a meeting or voice capture records
  StartFailed,   // the start's own failure and text
  StopFailed,    // the stop's own failure and text
};

using ToggleFailure = RoomFailure<ToggleFailureKind>;

struct ToggleDictationResult {
  std::string_view action;             // kToggleStarted or kToggleStopped
  std::optional<std::string> text;     // the stopped dictation's final text
  std::optional<std::string> pasted_to;  // where it went; none for the clipboard
};

// {"action":"started"}, or {"action":"stopped","text":…,"pasted_to":…} (that key in snake case).
std::string toggle_dictation_json(const ToggleDictationResult& result);

// Fails with one of the kinds of ToggleFailure. `place` is the one its call took as it arrived, none for a caller
// that is no call; the turn goes on with the start or the stop it runs. `stop` is the call's, for the stop
// (DictationStopOptions::stop).
Expected<ToggleDictationResult, ToggleFailure> toggle_dictation(app::AppHandle& app, bool format_with_ai,
                                                                app::DictationLanePlace place = {},
                                                                std::stop_token stop = {});

}  // namespace orlix::dictation
