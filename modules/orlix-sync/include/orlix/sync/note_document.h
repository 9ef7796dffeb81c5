// A synced note: its own columns, its tags, and the transcriptions and recordings taken for it. Written
// compactly with every key in declared order and absent values as null, so that equal rows give equal bytes
// (the digest of those bytes tells whether a note changed). `metadata` is a json::Value, written with its object
// keys in ascending order. The note type stays a text here; the decoder checks it (domain::parse_note_type).
// Reading takes the keys by name, skips unknown keys and reads absent `tags`, `transcriptions` and
// `recordings` as empty; it must be one JSON object.
//   Result<NoteDocument> n = json::from_text<NoteDocument>(plaintext);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/sync/recording_document.h"
#include "orlix/sync/transcription_document.h"

namespace orlix::sync {

struct NoteDocument {
  std::string sync_id;
  std::string title;
  std::optional<std::string> summary;
  std::string note_type;  // "voice", "keyboard", "note", "meeting", "task" or "workout"
  std::optional<json::Value> metadata;
  std::optional<std::string> project_sync_id;
  std::optional<std::string> meeting_template;
  std::int64_t content_revision = 0;
  time::Timestamp created_at;
  time::Timestamp updated_at;
  std::optional<time::Timestamp> deleted_at;  // a deleted note travels as a tombstone, so written as null
  std::optional<std::string> primary_transcription_sync_id;
  std::vector<std::string> tags;                      // names, sorted, without duplicates
  std::vector<TranscriptionDocument> transcriptions;  // sorted by sync id
  std::vector<RecordingDocument> recordings;          // sorted by sync id
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::NoteDocument> {
  using T = sync::NoteDocument;
  static constexpr std::string_view name = "NoteDocument";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      required("title", &T::title),
      optional("summary", &T::summary),
      required("noteType", &T::note_type),
      optional("metadata", &T::metadata),
      optional("projectSyncId", &T::project_sync_id),
      optional("meetingTemplate", &T::meeting_template),
      required("contentRevision", &T::content_revision),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      optional("deletedAt", &T::deleted_at),
      optional("primaryTranscriptionSyncId", &T::primary_transcription_sync_id),
      defaulted("tags", &T::tags),
      defaulted("transcriptions", &T::transcriptions),
      defaulted("recordings", &T::recordings),
  };
};

}  // namespace orlix::json
