// The content the two-device sync tests make on one device and expect on the other: a meeting note with its
// recording and transcription, a tag and a task of the note, all written as any local write is (the sync
// triggers fire), and the arguments of the workout editor's save for that note, with one custom exercise.
//   for (const auto& s : meeting_note_statements({.id = 1, .owner = kOwner, ...})) exec(s.sql, s.params);
//   call("save_note_workout", quayside_workout_args(1));
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "orlix/db/sql_value.h"

namespace orlix::testing {

struct MeetingNoteRows {
  std::int64_t id = 1;  // the recording's, the transcription's and the note's id alike
  std::string owner;
  std::string title;
  std::string transcript;
  std::filesystem::path audio_path;
  std::int64_t audio_bytes = 134444;
};

struct BoundStatement {
  std::string sql;
  std::vector<db::SqlValue> params;
};

// The inserts of the recording, its transcription and the note, in that order; the summary is
// "Summary of " and the title.
inline std::vector<BoundStatement> meeting_note_statements(const MeetingNoteRows& note) {
  const db::SqlValue id(note.id), owner(note.owner);
  return {
      {"INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
       "created_at, updated_at) VALUES (?1, ?3, 4200, 16000, 1, ?4, ?2, '2023-11-10T09:00:00+00:00', "
       "'2023-11-10T09:00:00+00:00')",
       {id, owner, db::SqlValue(note.audio_path.string()), db::SqlValue(note.audio_bytes)}},
      {"INSERT INTO transcriptions (id, recording_id, text, language, provider, confidence, owner_key, created_at) "
       "VALUES (?1, ?1, ?3, 'en', 'whisper', 0.75, ?2, '2023-11-10T09:01:00+00:00')",
       {id, owner, db::SqlValue(note.transcript)}},
      {"INSERT INTO notes (id, transcription_id, title, summary, note_type, owner_key, created_at, updated_at) "
       "VALUES (?1, ?1, ?3, 'Summary of ' || ?3, 'meeting', ?2, '2023-11-10T09:00:00+00:00', "
       "'2023-11-10T09:02:00+00:00')",
       {id, owner, db::SqlValue(note.title)}},
  };
}

// The tag "cranework" (id 1) on note `note_id`, and the note's task "Order the crane cables" of user `user_id`,
// high priority, in progress, due 2023-11-20.
inline std::vector<BoundStatement> tag_and_task_statements(std::int64_t note_id, const std::string& owner,
                                                           std::int64_t user_id) {
  return {
      {"INSERT INTO tags (id, name, color, created_at) VALUES (1, 'cranework', '#123456', "
       "'2023-11-10T09:00:00+00:00')",
       {}},
      {"INSERT INTO note_tags (note_id, tag_id) VALUES (?, 1)", {db::SqlValue(note_id)}},
      {"INSERT INTO tasks (note_id, user_id, owner_key, title, status, priority, due_date, created_at, updated_at) "
       "VALUES (?, ?, ?, 'Order the crane cables', 'in_progress', 'high', '2023-11-20', "
       "'2023-11-10T09:03:00+00:00', '2023-11-10T09:03:00+00:00')",
       {db::SqlValue(note_id), db::SqlValue(user_id), db::SqlValue(owner)}},
  };
}

// The custom exercise of quayside_workout_args, a text the sync service must never see in the clear.
inline constexpr const char* kQuaysideExercise = "Quayside sandbag shuffle";

// save_note_workout's arguments: a 30-minute workout on 2023-11-10 of note `note_id`, two sets of twelve of
// the custom exercise at 20 kg.
inline std::string quayside_workout_args(std::int64_t note_id) {
  return R"({"input":{"note_id":)" + std::to_string(note_id) +
         R"(,"workout_date":"2023-11-10","duration_minutes":30,"exercises":[{"name":")" + kQuaysideExercise +
         R"(","sets":2,"reps":12,"weight_kg":20}],"blocks":[]}})";
}

}  // namespace orlix::testing
