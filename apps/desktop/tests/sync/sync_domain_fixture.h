// A migrated in-memory database with the rows the sync domain tests compose: small inserts of notes,
// transcriptions, recordings, tags, projects, tasks, exercises and workouts for one account (or another).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/testing/migrated_database.h"

namespace orlix::sync::testing {

// Gives a test its own connection to a migrated in-memory database and small insert methods that
// all go through exec, filling the columns a test does not choose with fixed values. The test
// picks the ids and ties rows together by them, so it inserts a parent before the rows that name
// it. It then runs the code under test on conn() and reads results back with scalar, or gets a
// sync link for a local row with link. Rows belong to kScope by default; several inserts take
// another owner, which lets a test put two accounts side by side.
inline constexpr std::string_view kScope = "auth:https://clerk.example:user_1";
inline constexpr std::string_view kOtherScope = "auth:https://clerk.example:user_2";
inline constexpr std::int64_t kUser = 1;
// These seconds are 2026-01-01 00:00:00 UTC. A fixed instant keeps the stored times the same in
// every run.
inline const time::Timestamp kT0{std::chrono::seconds(1'767'225'600)};

// Copies the viewed characters, so the value does not depend on how long the caller's text lives.
inline db::SqlValue text(std::string_view s) { return db::SqlValue(std::string(s)); }
inline db::SqlValue at(time::Timestamp t) { return db::SqlValue(db::format_stored_date_time(t)); }
// An absent string binds as NULL, while an empty one stays an empty text; the two are different
// rows to a query.
inline db::SqlValue maybe(const std::optional<std::string>& s) { return s ? db::SqlValue(*s) : db::SqlValue(); }

class SyncDomainTest : public ::testing::Test {
 protected:
  // A derived fixture with its own SetUp must call this one first, because conn() dereferences
  // conn_. A fatal failure here makes GoogleTest skip the test body, so no test runs without a
  // connection.
  void SetUp() override {
    auto opened = db::testing::migrated_memory_copy();
    ASSERT_TRUE(opened) << opened.error().to_string();
    conn_.emplace(std::move(*opened));
  }
  db::Connection& conn() { return *conn_; }

  // The ASSERT leaves this method and not the calling test: after a failed insert the test is
  // marked failed but goes on with its next statement.
  void exec(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto done = db::execute_bound(conn(), sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
  std::string scalar(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto row = db::query_first_row(conn(), sql, params);
    if (!row || !*row) return "<none>";
    auto value = db::read_field<std::optional<std::string>>(**row, {}, "v");
    return value && *value ? **value : "<null>";
  }

  void recording(std::int64_t id, std::string_view owner = kScope, std::optional<std::string> asset = std::nullopt,
                 std::optional<std::string> manifest = std::nullopt, bool deleted = false) {
    exec("INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
         "created_at, updated_at, deleted_at, remote_asset_id, remote_asset_manifest_json) "
         "VALUES (?, '/r.wav', 1500, 16000, 1, 48000, ?, ?, ?, ?, ?, ?)",
         {db::SqlValue(id), text(owner), at(kT0), at(kT0), deleted ? at(kT0) : db::SqlValue(), maybe(asset),
          maybe(manifest)});
  }
  void transcription(std::int64_t id, std::int64_t recording_id, std::string_view owner = kScope) {
    exec("INSERT INTO transcriptions (id, recording_id, text, language, provider, owner_key, created_at) "
         "VALUES (?, ?, 'Hello', 'en', 'whisper', ?, ?)",
         {db::SqlValue(id), db::SqlValue(recording_id), text(owner), at(kT0)});
  }
  // A note with its own recording and transcription (ids 100 + id and 200 + id) unless told otherwise.
  void note(std::int64_t id, std::string_view owner = kScope, std::optional<std::int64_t> transcription_id = {}) {
    // Note 1 gets recording 101 and transcription 201, so a test that adds its own recordings must
    // keep clear of those ids. With a transcription id given, nothing but the note is inserted and
    // that transcription has to be there already.
    if (!transcription_id) {
      recording(100 + id, owner);
      transcription(200 + id, 100 + id, owner);
      transcription_id = 200 + id;
    }
    exec("INSERT INTO notes (id, transcription_id, title, owner_key, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
         {db::SqlValue(id), db::SqlValue(*transcription_id), text("Note " + std::to_string(id)), text(owner), at(kT0),
          at(kT0)});
  }
  void note_recording(std::int64_t note_id, std::int64_t recording_id, std::int64_t transcription_id,
                      time::Timestamp created = kT0) {
    exec("INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (?, ?, ?, ?)",
         {db::SqlValue(note_id), db::SqlValue(recording_id), db::SqlValue(transcription_id), at(created)});
  }
  // Passing std::nullopt as owner stores a NULL owner_key, a project that has a user but no
  // account scope.
  void project(std::int64_t id, std::int64_t user_id = kUser, std::optional<std::string> owner = std::string(kScope)) {
    exec("INSERT INTO projects (id, user_id, owner_key, name, created_at) VALUES (?, ?, ?, 'Atlas', ?)",
         {db::SqlValue(id), db::SqlValue(user_id), maybe(owner), at(kT0)});
  }
  void task(std::int64_t id, std::string_view owner = kScope) {
    exec("INSERT INTO tasks (id, user_id, owner_key, title, created_at) VALUES (?, ?, ?, 'Call Lea', ?)",
         {db::SqlValue(id), db::SqlValue(kUser), text(owner), at(kT0)});
  }
  // A custom exercise carries kUser and kScope; any other has NULL in both columns and belongs to
  // nobody. The catalog id is independent of that choice.
  void exercise(std::int64_t id, bool custom, std::optional<std::string> catalog_id = std::nullopt,
                std::string_view name = "Sled push") {
    exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, catalog_id, created_at) "
         "VALUES (?, ?, 'legs', ?, ?, ?, ?, ?)",
         {db::SqlValue(id), text(name), db::SqlValue(std::int64_t{custom ? 1 : 0}),
          custom ? db::SqlValue(kUser) : db::SqlValue(), custom ? text(kScope) : db::SqlValue(), maybe(catalog_id),
          at(kT0)});
  }
  void workout(std::int64_t id) {
    exec("INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) "
         "VALUES (?, ?, ?, 'strength', ?, ?)",
         {db::SqlValue(id), db::SqlValue(kUser), text(kScope), at(kT0), at(kT0)});
  }
  // Each set gets set_number 1, whatever its session already holds. No block stores NULL, which
  // differs from block 0.
  void set(std::int64_t id, std::int64_t session, std::int64_t exercise_id, std::optional<std::int32_t> block) {
    exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, block_index, created_at) "
         "VALUES (?, ?, ?, 1, ?, ?)",
         {db::SqlValue(id), db::SqlValue(session), db::SqlValue(exercise_id),
          block ? db::SqlValue(std::int64_t{*block}) : db::SqlValue(), at(kT0)});
  }

  // The link is made under kScope whatever owner the local row has.
  db::sync_entity_link::Model link(std::string_view kind, std::int64_t local_id) {
    auto made = db::LocalSyncRepository().ensure_entity_link(conn(), kScope, kind, local_id);
    EXPECT_TRUE(made);
    return *made;
  }

 private:
  std::optional<db::Connection> conn_;
};

}  // namespace orlix::sync::testing
