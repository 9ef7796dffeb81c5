// The start of a meeting or voice capture: the note kind it will become (from the front end's hint), its
// meeting template, the inputs it records, and the start itself, which binds the capture's owner and note
// contexts, shows the user that recording runs, starts the liveness watchdog and, when allowed, the live
// transcript in the background.
//   auto type = capture_note_type_from_hint(" meeting ");        // NoteType::Meeting
//   auto started = start_capture(app, {.note_type = *type, .meeting_template = "standup"});
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "contracts/capture_mode.h"
#include "capture/capture_failure.h"
#include "orlix/db/entities/note.h"

namespace orlix::capture {

inline constexpr std::string_view kInvalidCaptureNoteType = "Invalid capture note type";

// Absent, blank, "auto" (any ASCII case) and "voice" give Voice; "keyboard", "note", "meeting", "task" and
// "workout" (exactly, after trimming Unicode white space) give those; anything else InvalidInput "Invalid
// capture note type".
CaptureResult<db::NoteType> capture_note_type_from_hint(std::optional<std::string_view> hint);

// MicOnly unless only system audio is asked for (SystemOnly) or both are (Mixed); absent sources and both
// inputs off record the microphone.
contracts::CaptureMode capture_mode_from_sources(std::optional<bool> microphone, std::optional<bool> system_audio);

struct CaptureStartRequest {
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;  // the canonical id, checked by the caller
  contracts::CaptureMode mode = contracts::CaptureMode::MicOnly;
};

// Starts the capture: "Recording started", or NoAudio, Busy (a busy audio service, a stopping capture) or
// Audio (the audio service's own error). Blocks on the audio thread: run it on the blocking pool.
CaptureResult<std::string> start_capture(const app::AppHandle& app, const CaptureStartRequest& request);

}  // namespace orlix::capture
