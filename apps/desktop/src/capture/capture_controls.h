// The controls of a running meeting or voice capture (pause, resume, stop without a note, cancel) and the
// cancel of background processing. Each success sets the agent state and then, with the agent-state lock
// released, the recording indicators: "recording-state", "agent-state", tray tooltip, menu. A failure changes
// neither. Stop and cancel hold the audio service's single stop-or-cancel claim while they end the capture, and
// move the capture generation so that a live-transcript startup still opening for it removes its session.
// Every control waits on the audio thread (or, for the processing cancel, on bounded aborts): call them from
// the blocking pool.
#pragma once

#include <variant>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "orlix/audio/recording_result.h"

namespace orlix::capture {

// NoAudio "Audio not available", NotRecording "No active recording to pause", or Audio (the audio thread's error).
CaptureResult<std::monostate> pause_capture(const app::AppHandle& app);

// No check of the recording flag: the audio thread's answer decides. NoAudio "Audio not available" or Audio.
CaptureResult<std::monostate> resume_capture(const app::AppHandle& app);

// Hands back the WAV without storing a note or transcribing. The recovery sidecar is left beside it on
// purpose: the next start brings the recording back as a pending note, so the audio is never lost.
// NoAudio "Audio not available", NotRecording "No active recording", or Audio (the audio thread's error).
CaptureResult<audio::RecordingResultDto> stop_capture_without_note(const app::AppHandle& app);

// Discards the capture's audio. NoAudio "Audio not available", NotRecording "No active recording", or Audio
// (a capture that still records then keeps its owner).
CaptureResult<std::monostate> cancel_capture(const app::AppHandle& app);

// Tells every background transcription and enrichment to give up (they watch the processing generation),
// aborts the live sessions within 2 s of the state's clock each, and emits "processing-cancelled"; a running
// capture and its indicators are left alone. Never fails.
void cancel_background_processing(const app::AppHandle& app);

}  // namespace orlix::capture
