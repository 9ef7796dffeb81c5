// A finished dictation kept as a note of type keyboard: its recording, its transcription, the note with the
// dictation's metadata (raw and formatted text, what the formatting found, where the text went) and the link
// between them, written in one transaction. Once they are committed the recording's recovery sidecar is
// removed; when any write fails nothing is stored and the sidecar stays, so the next start recovers the audio.
//   auto note_id = dictation::save_dictation_note(state, {.recording = result, .transcript = text, ...});
//   if (!note_id) log::warn(kDictationTarget, "{}", note_id.error());
// Blocks on the database and the file system: call it where a thread may wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/cursor_context.h"
#include "dictation/dictation_failure.h"
#include "dictation/dictation_format_outcome.h"
#include "orlix/audio/recording_result.h"
#include "orlix/db/entities/note.h"

namespace orlix::dictation {

// The title of a dictation whose formatted text and transcript are both blank.
inline constexpr std::string_view kDefaultDictationTitle = "Keyboard Dictation";
inline constexpr std::size_t kDictationTitleMaxChars = 100;

struct DictationNoteInput {
  const audio::RecordingResultDto& recording;  // the WAV file, its duration and its sidecar
  std::string_view transcript;                 // the finalised transcript
  std::string_view language;                   // the transcript's language
  std::string_view provider;                   // the transcription provider's label
  std::string_view owner_key;                  // the account the dictation belongs to
  std::optional<float> confidence;             // the transcript's
  const DictationFormatOutcome& format;
  const std::optional<app::CursorContext>& context;  // the target captured at the dictation's start
  db::ProcessingStatus status = db::ProcessingStatus::Completed;  // pending when an enrichment follows
};

// The trimmed formatted text, else the trimmed transcript: its first line (without a carriage return before
// the line feed), at most 100 characters; kDefaultDictationTitle when both are blank.
std::string dictation_note_title(std::string_view formatted_text, std::string_view transcript);

// The note's metadata JSON text: keys sorted, the 32-bit confidences widened to 64 bits (null when not
// finite), "sourceContext" the cleaned context object or null (see the source).
std::string dictation_note_metadata(const DictationFormatOutcome& format, std::string_view transcript,
                                    const std::optional<app::CursorContext>& context);

// The new note's id. Fails as Store, each under its step's lead with the database error as the cause: "Failed to
// save dictation recording: {}", "Failed to save dictation transcription: {}", "Failed to save dictation note:
// {}", "Failed to link dictation audio to note: {}". A sidecar that cannot be removed is logged at warn and the
// save still succeeds.
DictationResult<std::int64_t> save_dictation_note(const app::AppState& state, const DictationNoteInput& input);

}  // namespace orlix::dictation
