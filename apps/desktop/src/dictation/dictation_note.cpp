/*
 * Turns a dictation into a keyboard note backed by its audio: a recording, a transcription, a note
 * and the link between them, written in one transaction. The title and the JSON metadata are built
 * from the formatted text, the transcript and the cleaned context. The recording is acknowledged
 * only after the commit, so the rows are in place before the capture side is told. A failed
 * database step returns an error naming that step.
 */
#include "dictation/dictation_note.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "capture/stopped_capture.h"
#include "dictation/context_field.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_pipeline_version.h"
#include "dictation/target_channel.h"
#include "orlix/core/log.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/recordings.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/db/transaction.h"
#include "orlix/json/writer.h"
#include "records/text_helpers.h"

namespace orlix::dictation {
namespace {

json::Value confidence_value(float confidence) {
  // JSON has no form for NaN or infinity, so such a confidence is written as null.
  if (!std::isfinite(confidence)) return nullptr;
  return static_cast<double>(confidence);
}

json::Value text_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

// The cleaned target, or null when a context is missing or nothing of it survives the cleaning.
json::Value source_context(const std::optional<app::CursorContext>& context) {
  if (!context) return nullptr;
  auto clean = [](const std::optional<std::string>& value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return sanitize_context_field(*value, kContextFieldMaxChars);
  };
  const auto app_name = clean(context->app_name);
  const auto bundle_id = clean(context->bundle_id);
  const auto window_title = clean(context->window_title);
  const auto web_url = clean(context->active_url);
  // Worked out from the context as captured, not from the cleaned fields, so a hint can remain
  // when the four texts are gone.
  const auto hint = target_channel_hint(*context);
  // The capture time alone does not justify an entry; at least one cleaned field or a hint must be
  // there.
  if (!app_name && !bundle_id && !window_title && !web_url && !hint) return nullptr;
  return json::Value{{"appName", text_or_null(app_name)},
                     {"bundleId", text_or_null(bundle_id)},
                     {"windowTitle", text_or_null(window_title)},
                     {"webUrl", text_or_null(web_url)},
                     {"targetHint", text_or_null(hint)},
                     {"capturedAt", time::format_timestamp(context->captured_at, time::UtcDesignator::PlusZero)}};
}

// `step` is the lead of the message, which is why the callers end it with a colon and a space.
DictationFailure failed(std::string_view step, const error::Error& e) {
  return DictationFailure(DictationFailureKind::Store, std::string(step), e);
}

}  // namespace

// Trims before cutting, so leading blank lines cannot produce an empty title: "\n Hello\r\nWorld"
// gives "Hello". The transcript stands in when the formatted text is blank, and the default title
// when both are.
std::string dictation_note_title(std::string_view formatted_text, std::string_view transcript) {
  std::string_view text = text::trim_white_space(formatted_text);
  if (text.empty()) text = text::trim_white_space(transcript);
  if (text.empty()) return std::string(kDefaultDictationTitle);
  // Without a line break find() returns npos, and substr() then takes the whole text.
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return records::leading_chars(line, kDictationTitleMaxChars);
}

// Writes the main values twice, at the top level and inside the "dictation" block, under partly
// different names: the content type is "template" above and "contentType" within. Change both
// places together so that they keep agreeing.
std::string dictation_note_metadata(const DictationFormatOutcome& format, std::string_view transcript,
                                    const std::optional<app::CursorContext>& context) {
  // Built once and copied into both levels, so the two source entries are the same.
  const json::Value source = source_context(context);
  const json::Value confidence = confidence_value(format.confidence);
  json::Value dictation_block{{"rawText", transcript},
                        {"formattedText", format.formatted_text},
                        {"contentType", format.content_type},
                        {"formatConfidence", confidence},
                        {"recipient", text_or_null(format.recipient)},
                        {"subject", text_or_null(format.subject)},
                        {"language", text_or_null(format.language)},
                        {"pipelineVersion", kDictationNotePipelineVersion},
                        {"rulesApplied", text_or_null(format.rules_applied)},
                        {"model", text_or_null(format.model)},
                        {"sourceContext", source}};
  const json::Value metadata{{"template", format.content_type},
                             {"formattedText", format.formatted_text},
                             {"templateConfidence", confidence},
                             {"rawText", transcript},
                             {"pipelineVersion", kDictationNotePipelineVersion},
                             {"sourceContext", source},
                             {"dictation", std::move(dictation_block)}};
  return json::json_value_to_string(metadata);
}

DictationResult<std::int64_t> save_dictation_note(const app::AppState& state, const DictationNoteInput& input) {
  // Read before the connection is taken, so the file access does not lengthen the transaction.
  const std::int64_t file_size = capture::recording_file_size(input.recording.wav_path);
  auto lease = state.db()->acquire();
  if (!lease) return failed("Failed to save dictation recording: ", lease.error());
  db::Connection& conn = **lease;
  const time::Clock& clock = state.clock();

  // Every return before commit() rolls the rows back, so a failed step never leaves a recording without its
  // note for the recovery to store a second time.
  auto tx = db::Transaction::begin(conn);
  if (!tx) return failed("Failed to save dictation recording: ", tx.error());
  auto recording = db::RecordingRepository(clock).create(conn, input.recording.wav_path, input.owner_key,
                                                         static_cast<std::int64_t>(input.recording.duration_ms),
                                                         file_size);
  if (!recording) return failed("Failed to save dictation recording: ", recording.error());
  // The recording's id ties this row to the audio. The language found by the formatting is
  // preferred, and the input's language is used only when there is none.
  auto transcription = db::TranscriptionRepository(clock).create(
      conn, input.owner_key, recording->id,
      {.text = std::string(input.transcript),
       .language = input.format.language.value_or(std::string(input.language)),
       .provider = std::string(input.provider),
       .confidence = input.confidence});
  if (!transcription) return failed("Failed to save dictation transcription: ", transcription.error());
  // The note refers to the transcription, so it has to be created after it. Title and metadata use
  // the same formatted text and transcript.
  auto note = db::NoteRepository(clock).create(
      conn, {.transcription_id = transcription->id,
             .title = dictation_note_title(input.format.formatted_text, input.transcript),
             .note_type = db::NoteType::Keyboard,
             .processing_status = input.status,
             .metadata = dictation_note_metadata(input.format, input.transcript, input.context),
             .owner_key = std::string(input.owner_key)});
  if (!note) return failed("Failed to save dictation note: ", note.error());
  // Needs the ids of all three earlier rows, hence its place as the last write.
  auto link = db::NoteRecordingRepository(clock).create(conn, note->id, recording->id, transcription->id,
                                                        clock.now());
  if (!link) return failed("Failed to link dictation audio to note: ", link.error());
  // The commit can fail as well, and the note id must not be handed out then because the rows
  // would not exist.
  if (auto committed = tx->commit(); !committed) {
    return failed("Failed to link dictation audio to note: ", committed.error());
  }

  // Waits for the commit, since until then the rows could still be rolled back. A failure here is
  // only logged: the note is already stored, and returning an error would tell the caller that it
  // was not.
  if (auto acknowledged = input.recording.acknowledge_persisted(); !acknowledged) {
    log::warn(kDictationTarget, "Failed to acknowledge persisted dictation recording: {}",
              acknowledged.error().to_string());
  }
  return note->id;
}

}  // namespace orlix::dictation
