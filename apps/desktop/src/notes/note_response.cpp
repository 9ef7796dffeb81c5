/*
 * Turns a stored note into the record handed to the front end, and writes that record or a
 * transcript as JSON. The conversion moves the texts out of the row and adds the tags and counts
 * that the caller looked up beforehand. The write functions append to a caller's buffer, so they
 * can also fill a larger document, while the to_json functions start a fresh string.
 */
#include "notes/note_response.h"

#include "orlix/core/folder_containment.h"
#include "orlix/db/enum_texts.h"
#include "orlix/json/writer.h"

namespace orlix::notes::types {

NoteResponse note_with_data_to_response(db::NoteWithData note, std::vector<std::string> tags,
                                        std::int32_t action_item_count, std::int64_t recording_count,
                                        const std::filesystem::path& recordings_dir) {
  // Passing a ResolvedFolder selects the other overload. The folder is resolved anew on each call
  // here, so code that converts many notes should resolve it once and call that overload directly.
  return note_with_data_to_response(std::move(note), std::move(tags), action_item_count, recording_count,
                                    files::ResolvedFolder(recordings_dir));
}

NoteResponse note_with_data_to_response(db::NoteWithData note, std::vector<std::string> tags,
                                        std::int32_t action_item_count, std::int64_t recording_count,
                                        const files::ResolvedFolder& recordings) {
  // Must run before the path is moved below. Clearing leaves an empty string, and the response's
  // optional is then filled with it, so a rejected path appears as "" and not as an absent value.
  if (!recordings.contains(note.audio_path)) note.audio_path.clear();
  return NoteResponse{.id = note.id,
                      .title = std::move(note.title),
                      .summary = std::move(note.summary),
                      .transcription_text = std::move(note.transcription_text),
                      .tags = std::move(tags),
                      .created_at = note.created_at,
                      .duration_ms = note.duration_ms,
                      .provider = std::move(note.provider),
                      .audio_path = std::move(note.audio_path),
                      .action_item_count = action_item_count,
                      .recording_count = recording_count,
                      .note_type = note.note_type,
                      .metadata = std::move(note.metadata),
                      .project_id = note.project_id,
                      .processing_status = note.processing_status,
                      .processing_error = std::move(note.processing_error)};
}

// The order of the calls is the order of the keys in the output. The field widths follow the
// struct: the action-item count is 32-bit, while the ids, duration and recording count are 64-bit.
void json_write_note_response(std::string& out, const NoteResponse& note) {
  json::ObjectWriter object(out);
  object.field_i64("id", note.id);
  object.field_str("title", note.title);
  object.field_opt_string("summary", note.summary);
  object.field_str("transcriptionText", note.transcription_text);
  object.field_string_list("tags", note.tags);
  object.field_str("createdAt", time::format_timestamp(note.created_at, time::UtcDesignator::PlusZero));
  object.field_i64("durationMs", note.duration_ms);
  object.field_str("provider", note.provider);
  object.field_opt_string("audioPath", note.audio_path);
  object.field_i32("actionItemCount", note.action_item_count);
  object.field_i64("recordingCount", note.recording_count);
  // Enums leave as their database texts, so renaming such a text changes this JSON as well as the
  // stored form.
  object.field_str("noteType", db::enum_text(note.note_type));
  object.field_opt_string("metadata", note.metadata);
  object.field_opt_i64("projectId", note.project_id);
  object.field_str("processingStatus", db::enum_text(note.processing_status));
  object.field_opt_string("processingError", note.processing_error);
  object.close();
}

std::string note_response_to_json(const NoteResponse& note) {
  std::string out;
  // Only a starting capacity to spare early reallocations; a longer note grows the string as
  // usual.
  out.reserve(512);
  json_write_note_response(out, note);
  return out;
}

void json_write_transcript_response(std::string& out, const TranscriptResponse& transcript) {
  json::ObjectWriter object(out);
  object.field_str("text", transcript.text);
  object.field_str("language", transcript.language);
  object.field_f32("confidence", transcript.confidence);
  object.field_u64("durationMs", transcript.duration_ms);
  // The key call yields the buffer to write the value into, so the list must be written right
  // here, before the next field begins.
  json_write_segment_list(object.key("segments"), transcript.segments);
  object.field_str("provider", transcript.provider);
  object.close();
}

std::string transcript_response_to_json(const TranscriptResponse& transcript) {
  std::string out;
  json_write_transcript_response(out, transcript);
  return out;
}

}  // namespace orlix::notes::types
