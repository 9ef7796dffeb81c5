// The `notes` table: one note as the user sees it, made from a capture (voice, meeting, dictation, typed
// text, task or workout). Every note names its main transcription; further recordings are linked through
// `note_recordings`. Rows are soft-deleted through `deleted_at`; the foreign-key cascades act only on real
// deletes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"
#include "orlix/db/sql_value.h"

namespace orlix::db {

// Progress of the AI post-processing of a note.
enum class ProcessingStatus { Pending, Processing, Completed, Failed };
inline constexpr auto kProcessingStatusTexts = enum_table<ProcessingStatus>(
    "ProcessingStatus", {{ProcessingStatus::Pending, "pending"},
                         {ProcessingStatus::Processing, "processing"},
                         {ProcessingStatus::Completed, "completed"},
                         {ProcessingStatus::Failed, "failed"}});
constexpr const auto& enum_texts(ProcessingStatus) { return kProcessingStatusTexts; }

// The kind of capture a note came from.
enum class NoteType { Voice, Keyboard, Note, Meeting, Task, Workout };
inline constexpr auto kNoteTypeTexts = enum_table<NoteType>("NoteType", {{NoteType::Voice, "voice"},
                                                                         {NoteType::Keyboard, "keyboard"},
                                                                         {NoteType::Note, "note"},
                                                                         {NoteType::Meeting, "meeting"},
                                                                         {NoteType::Task, "task"},
                                                                         {NoteType::Workout, "workout"}});
constexpr const auto& enum_texts(NoteType) { return kNoteTypeTexts; }

namespace note {

struct Model {
  std::int64_t id = 0;
  std::int64_t transcription_id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::optional<Blob> embedding;  // the note's text embedding, as the embedding code writes it
  ProcessingStatus processing_status = ProcessingStatus::Completed;
  std::optional<std::string> processing_error;
  NoteType note_type = NoteType::Voice;
  std::optional<std::string> metadata;  // the note metadata JSON document, kept as text
  std::optional<std::int64_t> project_id;  // a `projects` id; no foreign key holds it
  std::optional<std::string> meeting_template;
  std::optional<std::string> owner_key;  // absent on rows stored before owner scoping until adopted
  std::int64_t content_revision = 0;  // counts content changes; maintained by the note repository
  time::Timestamp created_at;
  time::Timestamp updated_at;
  std::optional<time::Timestamp> deleted_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "notes",
    key("id", &Model::id),
    field("transcription_id", &Model::transcription_id),
    field("title", &Model::title),
    field("summary", &Model::summary),
    field("embedding", &Model::embedding),
    field("processing_status", &Model::processing_status),
    field("processing_error", &Model::processing_error),
    field("note_type", &Model::note_type),
    document_field("metadata", &Model::metadata),
    field("project_id", &Model::project_id),
    field("meeting_template", &Model::meeting_template),
    field("owner_key", &Model::owner_key),
    field("content_revision", &Model::content_revision),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
    field("deleted_at", &Model::deleted_at),
};

}  // namespace note
}  // namespace orlix::db
