// How the stop of a dictation can fail: the kind that callers act on, with the display text the system fixes
// for it carried beside it (the front end shows that text unchanged).
//   return StopFailure(StopFailureKind::AlreadyStopping, "Dictation is already stopping");
//   if (failed.kind() == StopFailureKind::NoSpeech) ...   // no audio was queued for a retry
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::dictation {

enum class StopFailureKind {
  NoOperation,             // "No canonical lifecycle for active dictation": no live operation for the dictation
  NoSession,               // "No active dictation session"
  OtherCapture,            // "Current recording is {} mode, not dictation": another capture records
  AlreadyStopping,         // "Dictation is already stopping": a second stop
  StartupTimedOut,         // "Dictation startup timed out": the start did not finish within its wait
  ChangedDuringStartup,    // "Dictation session changed during startup wait": another dictation or capture
  EndedDuringStartup,      // "Dictation ended during startup": the session went while the stop waited
  TooShort,                // "Recording too short. Hold the key longer to dictate.": the audio is thrown away
  CancelRefused,           // the short road could not claim the recording for its cancel (the audio error)
  AudioUnavailable,        // "Audio service not available"
  StopNotReserved,         // "Failed to reserve recording stop: {}": another stop or cancel holds the recording
  RecordingStopFailed,     // the recording stop's own message, or "Recording stop task failed: {}"
  EmptyRecording,          // the stopped recording holds no samples; nothing is kept
  NoSpeech,                // the transcription heard no words: the audio is not queued
  TranscriptionStopped,    // "Transcription stopped. The audio was saved and can be retried.": the call was
                           // cancelled or the application ends; the audio is queued for a retry
  TranscriptionFailed,     // any other transcription failure: the audio is queued for a retry
  Cancelled,               // "Dictation cancelled": processing was cancelled
  PrivacyChanged,          // the privacy retry text: the privacy settings moved; the audio is queued
  SavedToOriginalAccount,  // "Capture saved to its original account. Sign back in to view it."
  PreservationFailed,      // after an account switch the note could not be kept (the note save's error)
  DeliveryFailed,          // the target could not be brought back, or the clipboard copy failed
};

using StopFailure = RoomFailure<StopFailureKind>;

template <class T>
using StopResult = Expected<T, StopFailure>;

}  // namespace orlix::dictation
