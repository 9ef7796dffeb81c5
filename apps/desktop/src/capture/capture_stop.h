// The end of a meeting or voice capture: the audio service is stopped first, then the recording, a placeholder
// transcription, a placeholder note and their link are stored in one transaction and announced
// ("note-created") before any transcription is tried, so captured audio is never lost. The transcription
// follows, and its outcome decides what becomes of the note: transcript stored and the note handed to
// enrichment, left pending for the retry queue, marked too long for the local engine, or discarded as silent.
//   auto result = stop_and_transcribe_owned_with_note_signal(app, std::nullopt, nullptr);
//   stop_and_transcribe_owned_with_note_signal(app, type, [](std::int64_t note_id) { ... });  // an early reply
// Blocks (audio thread, database, transcription): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "capture/capture_failure.h"
#include "capture/capture_result_response.h"
#include "orlix/db/entities/note.h"

namespace orlix::app {
struct AppHandle;
}  // namespace orlix::app

namespace orlix::capture {

// Receives the note id right after "note-created", on the stop's thread.
using NoteCreatedSignal = std::function<void(std::int64_t note_id)>;

// The whole stop. `note_type_override` replaces the capture's own note type when given. `note_signal`, when
// given, is called with the note id right after "note-created", and not at all on every other way out (a
// failure before the note exists, or an account switch during the stop). Fails with stop_capture_audio's
// failures, Store for the owner's rows or the stored capture ("Failed to save durable recording chain: {}"),
// Busy when the note's transcription is already claimed, and Failed for the rest (the missing local model, no
// speech, the account switch). `stop` is the stop of the call that waits for it, which the application's end
// requests too (none: the application's end alone): it stops the transcription, and the note stays pending.
CaptureResult<CaptureResultResponse> stop_and_transcribe_owned_with_note_signal(
    const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
    NoteCreatedSignal note_signal, std::stop_token stop = {});

}  // namespace orlix::capture
