// What the stop road stores of a dictation whose text was produced: its note (through the dictation note's
// one transaction), and, after an account switch, the dictation kept for its original owner without any
// paste or front-end delivery.
//   auto note_id = save_stopped_dictation_note(state, transcript, format, target, db::ProcessingStatus::Pending);
//   auto kept = preserve_dictation_after_account_switch(state, owner, transcript, format, target);
// Blocks on the database and the file system: call it where a thread may wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/capture_coordinator.h"
#include "app/cursor_context.h"
#include "dictation/dictation_failure.h"
#include "dictation/dictation_format_outcome.h"
#include "dictation/dictation_transcript.h"
#include "orlix/db/entities/note.h"

namespace orlix::dictation {

// The dictation's note under the transcript's owner, or save_dictation_note's error.
DictationResult<std::int64_t> save_stopped_dictation_note(const app::AppState& state,
                                                          const DictationTranscriptResult& transcript,
                                                          const DictationFormatOutcome& format,
                                                          const std::optional<app::CursorContext>& target,
                                                          db::ProcessingStatus status);

// The history row (a failure is only logged) and the completed note, both for `owner`, the dictation's
// account; the note's id, or the note save's error. Sends nothing and touches neither clipboard nor target.
DictationResult<std::int64_t> preserve_dictation_after_account_switch(
    const app::AppState& state, const app::CaptureOwnerContext& owner, const DictationTranscriptResult& transcript,
    const DictationFormatOutcome& format, const std::optional<app::CursorContext>& target);

}  // namespace orlix::dictation
