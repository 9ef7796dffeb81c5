/*
 * Maps one button to a start or a stop, by what records once the command's turn has come. The turn
 * is taken before the look and handed on to the start or stop, so no other command in the lane
 * acts between the decision and the action.
 */
#include "dictation/dictation_toggle.h"

#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "orlix/json/writer.h"

namespace orlix::dictation {

std::string toggle_dictation_json(const ToggleDictationResult& result) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("action", result.action);
  // "text" is written for every stop, as an empty string when the result has none; a start carries
  // the action alone.
  if (result.action == kToggleStopped) {
    object.field_str("text", result.text.value_or(""));
    object.field_opt_string("pasted_to", result.pasted_to);
  }
  object.close();
  return out;
}

Expected<ToggleDictationResult, ToggleFailure> toggle_dictation(app::AppHandle& app, bool format_with_ai,
                                                                app::DictationLanePlace place,
                                                                std::stop_token stop) {
  // Must come before the snapshot: a snapshot taken while an earlier stop is still pending would
  // show a dictation about to end.
  auto turn = DictationTurn::take(app, std::move(place), "toggle_dictation");
  const auto recording = app.state->capture().recording_mode_snapshot();
  if (!recording) {
    auto started = start_dictation(app, std::move(turn));
    if (!started) return failure_as(ToggleFailureKind::StartFailed, started.error());
    return ToggleDictationResult{.action = kToggleStarted};
  }
  if (recording->mode != app::RecordingMode::Dictation) {
    return ToggleFailure(ToggleFailureKind::OtherCapture, "Currently recording in a different mode. Stop that first.");
  }
  auto stopped = stop_dictation_and_paste(
      app, {.format_with_ai = format_with_ai, .paste = true, .stop = std::move(stop)}, std::move(turn));
  if (!stopped) return failure_as(ToggleFailureKind::StopFailed, stopped.error());
  return ToggleDictationResult{
      .action = kToggleStopped, .text = std::move(stopped->text), .pasted_to = std::move(stopped->pasted_to)};
}

}  // namespace orlix::dictation
