// Seeds a recording that the audio upload selects: owned by `scope`, attached to a note of it through its
// transcription and the note's recording list, and linked as a synced 'recording' object.
//   seed_eligible_recording(conn, kScope, 7, "/data/audio/a.wav", created_at);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/core/uuid.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/stored_date_time.h"

namespace orlix::sync::testing {

// Inserts five rows so that each comes after the rows whose ids it names: recording,
// transcription, note, list entry, sync link. Only the database is touched. A test that lets an
// upload run writes the audio at `file_path` itself, and `file_size` is stored as passed, so the
// default of 4 fits a four-byte file such as "RIFF".
inline void seed_eligible_recording(db::Connection& conn, std::string_view scope, std::int64_t id,
                                    const std::string& file_path, time::Timestamp created_at,
                                    std::int64_t file_size = 4) {
  const db::SqlValue created(db::format_stored_date_time(created_at));
  const db::SqlValue owner{std::string(scope)};
  // One number serves as the id in three tables and as the link's local id: with 7, note 7 names
  // transcription 7 and recording 7. A second recording in the same test needs another id.
  const db::SqlValue key(id);
  const std::pair<std::string_view, std::vector<db::SqlValue>> statements[] = {
      {"INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
       "created_at, updated_at) VALUES (?, ?, 1500, 16000, 1, ?, ?, ?, ?)",
       {key, db::SqlValue(file_path), db::SqlValue(file_size), owner, created, created}},
      {"INSERT INTO transcriptions (id, recording_id, text, language, provider, owner_key, created_at) "
       "VALUES (?, ?, 'Hello', 'en', 'whisper', ?, ?)",
       {key, key, owner, created}},
      {"INSERT INTO notes (id, transcription_id, title, owner_key, created_at, updated_at) VALUES (?, ?, 'N', ?, ?, ?)",
       {key, key, owner, created, created}},
      {"INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (?, ?, ?, ?)",
       {key, key, key, created}},
      {"INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, created_at, updated_at) "
       "VALUES (?, 'recording', ?, ?, ?, ?)",
       {owner, key, db::SqlValue(uuid::new_v7()), created, created}},
  };
  for (const auto& [sql, params] : statements) {
    auto done = db::execute_bound(conn, sql, params);
    // ASSERT_TRUE leaves only this function: the inserts after a failed one are skipped, and the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
}

}  // namespace orlix::sync::testing
