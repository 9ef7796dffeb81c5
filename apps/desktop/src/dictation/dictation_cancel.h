// The cancel of a running dictation: its audio is thrown away, nothing is transcribed, formatted or pasted,
// its lifecycle operation ends as cancelled, its live sessions are aborted (2 s each at most), the overlay
// goes and the front end hears "dictation-cancelled". It acts in its turn among the dictation's control commands,
// so a cancel sent right behind its start cancels what that start made, and it answers once the capture has let
// go, so the command behind it finds the microphone free. A start still on its way to the microphone when the
// cancel's turn comes (one that outlasted the turn's wait) has its dictation cancelled and its session ended, and
// throws its capture away as soon as it has one. A capture that an ended dictation left recording is thrown away.
//   auto cancelled = cancel_dictation(app);
//   if (!cancelled && cancelled.error().kind() == DictationFailureKind::CancelFailed) ...   // still recording
// Blocks on the audio thread and the bounded aborts: run it on the blocking pool.
#pragma once

#include <variant>

#include "app/app_handle.h"
#include "app/dictation_lane.h"
#include "dictation/dictation_failure.h"

namespace orlix::dictation {

// Errors: "Audio not available"; the audio service's claim refusal ("Audio error: Recording cancel already in
// progress", "Audio error: No active recording"); "No canonical lifecycle for active dictation"; "No active
// dictation to cancel"; the audio thread's cancel error while it still records (the session then stays
// stopping, the operation unmoved).
// `place` is the one its call took as it arrived, none for a caller that is no call.
DictationResult<std::monostate> cancel_dictation(app::AppHandle& app, app::DictationLanePlace place = {});

}  // namespace orlix::dictation
