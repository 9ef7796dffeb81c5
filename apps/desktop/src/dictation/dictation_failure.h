// How the dictation's cancel, its delivery helpers (the format-and-paste, the clipboard copy, bringing the
// target back) and its stores fail: the kind callers act on, with the display text the system fixes for it
// carried beside it.
//   if (!cancelled && cancelled.error().kind() == DictationFailureKind::CancelFailed) ...   // still recording
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::dictation {

enum class DictationFailureKind {
  AudioUnavailable,  // "Audio not available": there is no audio service to cancel with
  CancelRefused,     // the audio's claim refusal ("Audio error: Recording cancel already in progress", "Audio
                     // error: No active recording"): another stop or cancel holds the recording, or none runs
  NotDictating,      // "No canonical lifecycle for active dictation", "No active dictation to cancel"
  CancelFailed,      // the audio thread's cancel error while it still records: the session stays stopping
  NoText,            // "No text to format": a blank text, refused before anything else
  ActivationFailed,  // "Failed to activate app: {}": the target window could not be brought back
  ClipboardFailed,   // "Clipboard error: {}" (no clipboard at all), "Failed to copy to clipboard: {}"
  Store,             // the database, under the step's lead: "Failed to save dictation history: {}", "Failed to
                     // persist dictation AI output: {}", ...; logged, or kept as the note's processing error
};

using DictationFailure = RoomFailure<DictationFailureKind>;

template <class T>
using DictationResult = Expected<T, DictationFailure>;

}  // namespace orlix::dictation
