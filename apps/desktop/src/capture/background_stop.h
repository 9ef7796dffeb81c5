// The stop that answers as soon as the capture is stored: the whole stop (stop_and_transcribe_owned_with_note_signal)
// runs on a thread of its own, and the note id is handed over right after "note-created", while the
// transcription goes on. Nobody waits for the stop: the caller returns at once, and the handoff is called from
// the stop's thread.
//   stop_capture_in_background(app, std::nullopt, [call](CaptureResult<std::int64_t> note) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "orlix/db/entities/note.h"

namespace orlix::capture {

// Called exactly once: with the note id right after "note-created"; else, when the stop ends without that
// signal, with the stop's failure, or with its note id when the stop stored a note of an account no longer
// current; or with Failed "Background recording task stopped unexpectedly" when the stop was dropped unrun
// (the runtime shutting down).
using NoteHandoff = std::function<void(CaptureResult<std::int64_t> note)>;

// Starts the stop; `note_type_override` as for stop_and_transcribe_owned_with_note_signal.
void stop_capture_in_background(const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
                                NoteHandoff handoff);

}  // namespace orlix::capture
