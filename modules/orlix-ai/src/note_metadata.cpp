/*
 * Converts note metadata to and from JSON text and offers several ways to treat text that does not
 * read.
 */
#include "orlix/ai/note_metadata.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

std::string note_metadata_to_json(const NoteMetadata& metadata) { return json::to_text(metadata); }

Result<NoteMetadata> read_note_metadata(std::string_view text) { return json::from_text<NoteMetadata>(text); }

// Absent and unreadable text both give nullopt, so a caller that needs the reason must use
// read_note_metadata.
std::optional<NoteMetadata> parse_note_metadata_opt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto read = read_note_metadata(*text);
  if (!read) return std::nullopt;
  return std::move(*read);
}

NoteMetadata note_metadata_or_default(Result<NoteMetadata> read) {
  if (!read) return NoteMetadata{};
  return std::move(*read);
}

// Prefers the JSON error's own text to that of the error wrapping it.
std::string metadata_parse_error_text(const error::Error& read_error) {
  if (const json::JsonError* e = read_error.json_error()) return e->to_string();
  return read_error.to_string();
}

std::optional<NoteMetadata> manual_workout_metadata(std::optional<NoteMetadata> metadata) {
  // An absent source compares unequal to "manual", so it is dropped too.
  if (!metadata || metadata->workout_source != "manual") return std::nullopt;
  return metadata;
}

}  // namespace orlix::ai
