/*
 * Runs two single-row lookups that keep failure and absence apart: an error from preparing,
 * stepping or mapping is returned as an error, while a query without a row is a normal answer.
 */
#include "recovery/recovered_recording_lookup.h"

namespace orlix::audio {

// Compares the path as text without normalizing it, so a//b.wav does not find a row stored as
// a/b.wav.
Result<std::optional<db::recording::Model>> find_recording_by_file_path(db::Connection& conn,
                                                                        std::string_view file_path) {
  // Newest first: a chain completed by an earlier recovery is the row that carries the note link.
  auto statement = conn.prepare("SELECT * FROM recordings WHERE file_path = ?1 ORDER BY id DESC LIMIT 1");
  if (!statement) return std::move(statement).error();
  statement->bind(1, file_path);
  auto row = statement->step();
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<db::recording::Model>();
  auto recording = db::recording::kMapping.read(**row);
  if (!recording) return std::move(recording).error();
  return std::optional<db::recording::Model>(std::move(*recording));
}

Result<bool> recording_has_note_link(db::Connection& conn, std::int64_t recording_id) {
  auto statement = conn.prepare("SELECT 1 FROM note_recordings WHERE recording_id = ?1 LIMIT 1");
  if (!statement) return std::move(statement).error();
  statement->bind(1, recording_id);
  auto row = statement->step();
  if (!row) return std::move(row).error();
  // The selected constant is irrelevant; whether a row came back is the answer.
  return row->has_value();
}

}  // namespace orlix::audio
