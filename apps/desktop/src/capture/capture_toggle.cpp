/*
 * Turns one toggle request into a start, a dictation stop or a capture stop, chosen from what the
 * audio service is doing at that moment. The stop of a capture is waited for only up to a limit,
 * so the caller gets its answer while a slow transcription continues.
 */
#include "capture/capture_toggle.h"

#include <optional>
#include <utility>

#include "app/logging.h"
#include "app/bounded_wait.h"
#include "capture/capture_start.h"
#include "capture/capture_stop.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::capture {
namespace {

records::JsonText stopped(std::int64_t note_id, std::string_view transcription) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("action", "stopped");
  object.field_i64("note_id", note_id);
  object.field_str("transcription", transcription);
  object.close();
  return records::JsonText{std::move(out)};
}

// The stop pipeline as a background task; its result if it comes within the wait. Past the wait the pipeline
// goes on and reaches the window through its own events.
CaptureResult<records::JsonText> stop_and_transcribe_within_wait(const app::AppHandle& app) {
  using PipelineResult = CaptureResult<CaptureResultResponse>;
  const app::AppHandle* handle = &app;
  // The task captures a bare pointer and may run on after this function returns, so the
  // application handle must outlive it.
  auto result = app::run_within<PipelineResult>(app.runtime, app.state->steady_clock(), kToggleStopWait, [handle] {
    return stop_and_transcribe_owned_with_note_signal(*handle, std::nullopt, nullptr);
  });
  if (!result) {
    log::info(app::kAppTarget, "toggle_recording: stop transcription >{}s; returning early so UI can restart",
              kToggleStopWait.count());
    // Note id 0 with empty text means the result is still to come, not that the stop failed.
    return stopped(0, "");
  }
  if (!*result) return result->error();
  return stopped((*result)->note_id, (*result)->transcription.text);
}

}  // namespace

CaptureResult<records::JsonText> toggle_recording(const app::AppHandle& app, const DictationStop& stop_dictation) {
  const auto service = app.state->audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available. No microphone detected.");
  const bool recording = service->capture_active();
  // Checked only when nothing is recording: a running capture can be stopped, but a new one must
  // not start while the last is being saved.
  if (!recording && (service->finalizing() || service->operation_in_progress())) {
    return Failure(CaptureFailureKind::Busy, "Recording is still being saved. Try again in a moment.");
  }
  if (recording) {
    const auto session = app.state->capture().recording_session();
    if (session && session->mode == app::RecordingMode::Dictation) {
      auto text = stop_dictation();
      if (!text) return text.error();
      // Dictation yields text and no note, hence the id 0.
      return stopped(0, *text);
    }
    return stop_and_transcribe_within_wait(app);
  }
  auto started = start_capture(app, CaptureStartRequest{});
  if (!started) return started.error();
  return records::JsonText{R"({"action":"started"})"};
}

}  // namespace orlix::capture
