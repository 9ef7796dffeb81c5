// The end of a meeting or voice capture: the audio service is stopped first, then the recording, a placeholder
// transcription, a placeholder note and their link are stored in one transaction and announced
// ("note-created") before any transcription is tried, so captured audio is never lost. The transcription
// follows, and its outcome decides what becomes of the note: transcript stored and the note handed to
// enrichment, left pending for the retry queue, marked too long for the local engine, or discarded as silent.
//   auto result = stop_and_transcribe_owned_with_note_signal(app, std::nullopt, std::nullopt);
//   std::promise<std::int64_t> signal;  auto note = signal.get_future();   // the background stop's early reply
//   run_detached([&] { stop_and_transcribe_owned_with_note_signal(app, type, std::move(signal)); });
// Blocks (audio thread, database, transcription): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "capture/capture_failure.h"
#include "capture/capture_result_response.h"
#include "orlix/db/entities/note.h"

namespace orlix::app {
struct AppHandle;
}  // namespace orlix::app

namespace orlix::capture {

// The whole stop. `note_type_override` replaces the capture's own note type when given. `note_signal`, when
// given, receives the note id right after "note-created"; it is dropped without a value on every other way out
// (a failure before the note exists, or an account switch during the stop). Fails with stop_capture_audio's
// failures, Store for the owner's rows or the stored capture ("Failed to save durable recording chain: {}"),
// Busy when the note's transcription is already claimed, and Failed for the rest (the missing local model, no
// speech, the account switch).
CaptureResult<CaptureResultResponse> stop_and_transcribe_owned_with_note_signal(
    const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
    std::optional<std::promise<std::int64_t>> note_signal);

}  // namespace orlix::capture
