// What the user sees of the capture pipeline's progress: the agent state, the "recording-state" and
// "agent-state" events, the tray tooltip and the recording menu items. A capture's post-processing can
// outlive it (the next recording may already run while the last note is transcribed), so the background steps
// change the agent state only through the operations below, which decide under the agent-state lock whether a
// newer capture owns the status. Events, tooltip and menu are always updated after the lock is released.
//   background_safe_set_processing(app, note_id);            // Processing of the note, unless a capture runs
//   ... transcription, storage ...
//   background_safe_reset_note_to_idle(app, note_id);        // Idle, only while the note still owns the state
// Safe from any thread; none of them fails (a failed emission is dropped).
#pragma once

#include <cstdint>
#include <string_view>

#include "app/app_handle.h"

namespace orlix::app {

inline constexpr std::string_view kTooltipIdle = "ORLIX";
inline constexpr std::string_view kTooltipRecording = "ORLIX \u2014 Recording";
inline constexpr std::string_view kTooltipPaused = "ORLIX \u2014 Paused";
inline constexpr std::string_view kTooltipTranscribing = "ORLIX \u2014 Transcribing";
inline constexpr std::string_view kTooltipProcessing = "ORLIX \u2014 Processing";

// Emits `event` with the JSON string `word`; a failed emission is dropped.
void emit_state_word(const app::AppHandle& app, std::string_view event, std::string_view word);

// Transcribing once a stop holds the stopped capture: "agent-state" "transcribing", "recording-state"
// "processing", then `tooltip` and the menu's "processing" label. Unconditional: the caller owns the capture.
void show_capture_transcribing(const app::AppHandle& app, std::string_view tooltip);
// Processing {note_id, first stage}, then "agent-state" "processing"; skipped (debug log) while the audio
// service has a capture in progress or the state is Listening or Paused.
void background_safe_set_processing(const app::AppHandle& app, std::int64_t note_id);
// Idle with the full idle update; skipped while a capture is in progress or the state is Listening or Paused.
void background_safe_reset_to_idle(const app::AppHandle& app);
// Idle with the full idle update only while the state is this note's Processing; true when it reset.
bool background_safe_reset_note_to_idle(const app::AppHandle& app, std::int64_t note_id);
// Idle with the full idle update, whatever the state was.
void reset_to_idle(const app::AppHandle& app);

}  // namespace orlix::app
