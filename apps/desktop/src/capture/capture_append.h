// Ends the running capture and adds it to a note that already exists: the audio stops, the capture is
// transcribed as a stop would transcribe it, stored as one more recording of the note, the note's transcript is
// rebuilt from the transcripts of all its recordings (oldest first, a blank line between two), and the note is
// enriched again over the rebuilt text. The reply describes the new capture alone.
//   auto result = append_capture_to_note(app, note_id);
//   if (!result) return result.error();   // NotFound "Note not found", Audio "Audio error: No active recording", ...
// The capture's recovery sidecar goes once its recording, transcription and link are stored; when the link
// cannot be stored it stays, so the next start turns that audio into a pending note of its own.
// Checks that refuse before the audio stops ("Note not found", no audio service, another stop) leave the
// recording running. Blocks (audio thread, database, transcription): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "capture/stopped_capture.h"
#include "orlix/core/expected.h"

namespace orlix::capture {

// Fails with stop_capture_audio's failures, NotFound, Store (the note's read, "Failed to save recording: {}",
// "Failed to save transcription: {}") and Failed for the rest (the missing local model, the transcription's
// own text, a privacy move, the account switch). `stop` is the stop of the call that waits for it, which the
// application's end requests too (none: the application's end alone): it stops the transcription, and the
// capture's audio stays for the next start to recover.
CaptureResult<CaptureResultResponse> append_capture_to_note(const app::AppHandle& app, std::int64_t note_id,
                                                            std::stop_token stop = {});

}  // namespace orlix::capture
