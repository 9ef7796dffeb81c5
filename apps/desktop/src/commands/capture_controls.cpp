// The controls of a running meeting or voice capture (pause, resume, stop without a note, cancel, the one-button
// toggle) and the cancel of background processing; capture/capture_controls.h and capture/capture_toggle.h do
// the work. Every command waits on the audio thread, so all run on the blocking pool.
#include <string>

#include "capture/capture_controls.h"
#include "capture/capture_toggle.h"
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "dictation/dictation_stop.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

Reply pause_recording(const CommandCall& call) { return null_reply_of(capture::pause_capture(call.app)); }

Reply resume_recording(const CommandCall& call) { return null_reply_of(capture::resume_capture(call.app)); }

Reply stop_recording(const CommandCall& call) {
  auto stopped = capture::stop_capture_without_note(call.app);
  if (!stopped) return room_error(stopped.error());
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("filePath", stopped->wav_path);
  object.field_u64("durationMs", stopped->duration_ms);
  object.close();
  return records::JsonText{std::move(out)};
}

Reply cancel_recording(const CommandCall& call) { return null_reply_of(capture::cancel_capture(call.app)); }

Reply cancel_processing(const CommandCall& call) {
  capture::cancel_background_processing(call.app);
  return records::JsonText::null();
}

// The dictation stop's failure as the toggle's, its cause or text kept.
capture::Failure dictation_failure(const dictation::StopFailure& failure) {
  using capture::CaptureFailureKind;
  if (const auto* cause = failure.cause()) return capture::Failure(CaptureFailureKind::Dictation, *cause);
  return capture::Failure(CaptureFailureKind::Dictation, failure.text());
}

// A running dictation is stopped with its text formatted and pasted.
Reply toggle_recording_command(const CommandCall& call) {
  auto toggled = capture::toggle_recording(call.app, [&call]() -> capture::CaptureResult<std::string> {
    auto stopped =
        dictation::stop_dictation_and_paste(call.app, {.format_with_ai = true, .paste = true, .stop = call.stop});
    if (!stopped) return dictation_failure(stopped.error());
    return std::move(stopped->text);
  });
  if (!toggled) return room_error(toggled.error());
  return std::move(*toggled);
}

}  // namespace

void register_capture_control_commands(CommandRegistry& registry) {
  // pause_recording {} -> null; "Audio not available", "No active recording to pause", or the audio error.
  registry.add("pause_recording", on_blocking_pool<pause_recording>);
  // resume_recording {} -> null; "Audio not available" or the audio thread's error.
  registry.add("resume_recording", on_blocking_pool<resume_recording>);
  // stop_recording {} -> {filePath, durationMs}; no note is stored. "No active recording" or the audio error.
  registry.add("stop_recording", on_blocking_pool<stop_recording>);
  // cancel_recording {} -> null; the capture's audio is discarded. "No active recording" or the audio error.
  registry.add("cancel_recording", on_blocking_pool<cancel_recording>);
  // cancel_processing {} -> null; background pipelines give up, "processing-cancelled" is emitted.
  registry.add("cancel_processing", on_blocking_pool<cancel_processing>);
  // toggle_recording {} -> {action:"started"} or {action:"stopped", note_id, transcription}; the stop answers
  // within 4 s (note_id 0 and no text when its transcription takes longer); a dictation's stop answers note_id
  // 0 and its final text.
  registry.add("toggle_recording", on_blocking_pool<toggle_recording_command>);
}

}  // namespace orlix::commands
