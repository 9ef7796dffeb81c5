// How a capture operation fails; the text shown for each travels beside it.
//   NoAudio: no audio service ("Audio not available", "Audio not available. No microphone detected.").
//   Busy: another capture is running or still being saved ("Audio capture is active or finalizing[ (… in
//     progress)]", "Previous capture is still stopping", "Recording is still being saved. Try again in a moment.",
//     "Pending note transcription ownership was already claimed").
//   NotRecording: nothing records ("No active recording", "No active recording to pause").
//   InvalidInput: "Invalid capture note type".
//   NotFound: "Note not found", "Recording not found", "Recording audio is not available on this device",
//     "Main transcription not found", "No recordings linked to this note", "Audio file not found: …".
//   Audio: the audio thread refused or failed (its error, "Audio error: …").
//   Dictation: a running dictation's stop failed (the dictation's own text).
//   Store: the database failed (its error, or it under a lead: "Failed to list recordings: …", "Failed to save
//     recording: …", "Failed to save durable recording chain: …", "Failed to query pending notes: …", …).
//   Failed: anything else (the transcription's text, kNoSpeechDetected, the missing local model, the account
//     switch, the merged WAV's "Failed to open WAV …: …", reprocessing's text, the waveform decoder's message,
//     "Waveform task failed: …").
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::capture {

enum class CaptureFailureKind { NoAudio, Busy, NotRecording, InvalidInput, NotFound, Audio, Dictation, Store, Failed };
using Failure = RoomFailure<CaptureFailureKind>;
template <class T>
using CaptureResult = Expected<T, Failure>;

// The audio thread's error as a capture failure.
inline Failure audio_failure(error::Error cause) { return Failure(CaptureFailureKind::Audio, std::move(cause)); }

// A lower layer's error: NotFound when it names something missing, Store otherwise.
inline Failure store_failure(error::Error cause) {
  return failure_of(std::move(cause), CaptureFailureKind::NotFound, CaptureFailureKind::Store);
}

}  // namespace orlix::capture
