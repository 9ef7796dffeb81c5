// The stop of a running dictation, from the stop shortcut, the push-to-talk release or the front end: the
// capture ends (the commands sent before it and a dictation still starting are waited for, 3 s at most each), its
// audio is transcribed, the text is formatted for the application that had the focus within a length-based
// budget, delivered there by paste or through the clipboard, kept in the dictation history and as a note,
// announced ("note-created", "dictation-complete", through the dictation's account fence) and replied. A
// delivery that fails still keeps the text in the history and as a note, then fails the stop with its message.
// Its background enrichment and the hiding of the overlay follow on tasks of their own. Audio whose text was
// not produced is queued for a retry unless it held no speech; after an account switch the dictation is kept
// for its original account only. A dictation still starting when the wait for it runs out is ended, and its
// start throws away the capture it gets later; a capture that an ended dictation left recording is stopped and
// its audio queued for a retry.
// Every accepted phase change of the dictation's operation goes out as "dictation-lifecycle".
//   auto stopped = dictation::stop_dictation_and_paste(app, {.format_with_ai = true, .paste = true});
//   if (!stopped && stopped.error().kind() == StopFailureKind::TooShort) ...
// Blocks on the audio thread, the transcription, the formatter and the paste: run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>

#include "app/app_handle.h"
#include "app/dictation_lane.h"
#include "dictation/dictation_turn.h"
#include "orlix/json/record.h"
#include "dictation/stop_failure.h"

namespace orlix::dictation {

inline constexpr std::chrono::seconds kDictationStartupWait{3};
inline constexpr std::chrono::milliseconds kOverlayHideDelay{900};
inline constexpr std::string_view kShortRecordingAbortReason = "short_recording_cancel";

struct DictationStopOptions {
  bool format_with_ai = true;
  bool paste = true;
  // The caller's stop (its call cancelled): it stops the transcription, as the application's end does, and the
  // audio is queued for a retry. None for a caller that is no call.
  std::stop_token stop{};
};

struct DictationStopResult {
  std::string text;  // the formatted text, or the transcript when formatting was skipped, failed or timed out
  std::int64_t duration_ms = 0;
  bool auto_stopped = false;  // the dictation reached its time limit
  // The target's application name, "Active app" after a paste without a target, none for the clipboard or
  // when pasting was off.
  std::optional<std::string> pasted_to;
};

// Fails with one of the kinds of StopFailure, its text the one the front end shows. Acts in its turn among the
// dictation's control commands: `place` is the one its call took as it arrived, none for a caller that is no
// call. It holds the turn until it has claimed its session or been refused.
StopResult<DictationStopResult> stop_dictation_and_paste(app::AppHandle& app, DictationStopOptions options,
                                                         app::DictationLanePlace place = {});
// The same within a turn already taken (the toggle's).
StopResult<DictationStopResult> stop_dictation_and_paste(app::AppHandle& app, DictationStopOptions options,
                                                         DictationTurn turn);

}  // namespace orlix::dictation

namespace orlix::json {

template <>
struct Record<dictation::DictationStopResult> {
  using T = dictation::DictationStopResult;
  static constexpr std::string_view name = "DictationStopResult";
  static constexpr auto fields =
      std::tuple{required("text", &T::text), required("durationMs", &T::duration_ms),
                 required("autoStopped", &T::auto_stopped), optional("pastedTo", &T::pasted_to)};
};

}  // namespace orlix::json
