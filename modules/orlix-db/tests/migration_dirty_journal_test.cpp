// The sync dirty journal: which changes the triggers mark, under which account scope, and how the
// generation of a marked entity grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// Two notes (one owned by auth:ann) with tag and recording links; two sessions, one owned by auth:ann,
// whose sets use a custom exercise (two sets in session 1) and a built-in one.
constexpr std::string_view kFixture = R"sql(
INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, 'a.wav', 1, 1), (2, 'b.wav', 1, 1);
INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 'one', 'local'), (2, 2, 'two', 'local');
INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (1, 1, 'N1', 'auth:ann'), (2, 2, 'N2', NULL);
INSERT INTO tags (id, name) VALUES (1, 'work'), (2, 'home');
INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1), (2, 1), (1, 2);
INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (1, 1, 1, 'x');
INSERT INTO workout_sessions (id, user_id, started_at, created_at, owner_key)
VALUES (1, 1, 'x', 'x', 'auth:ann'), (2, 1, 'x', 'x', NULL);
INSERT INTO exercises (id, name, created_at, is_custom, owner_key)
VALUES (1, 'Squat', 'x', 0, NULL), (2, 'My lift', 'x', 1, 'auth:ann');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at)
VALUES (1, 1, 2, 1, 'x'), (2, 1, 2, 2, 'x'), (3, 2, 1, 1, 'x');
)sql";

struct JournalCase {
  const char* name;
  const char* action;  // runs after the fixture, with the journal cleared
  std::vector<std::string> journal;  // scope|kind|local_id|generation, by kind, id and scope
};

TEST(MigrationDirtyJournal, TriggersMarkChangedEntities) {
  const JournalCase kCases[] = {
      {"insert and two updates of a project raise one row to generation 3",
       "INSERT INTO projects (id, user_id, name) VALUES (7, 1, 'P'); UPDATE projects SET name = 'Q';"
       "UPDATE projects SET status = 'done';",
       {"local:default|project|7|3"}},
      {"a task is marked under its owner key", "INSERT INTO tasks (id, user_id, title, owner_key) VALUES (4, 1, 't', 'auth:bob')",
       {"auth:bob|task|4|1"}},
      {"an update marks under the new owner key only", "UPDATE notes SET owner_key = 'auth:bob' WHERE id = 2",
       {"auth:bob|note|2|1"}},
      {"deleting a note after its row was cleared marks it afresh under its last owner",
       "DELETE FROM notes WHERE id = 1", {"auth:ann|note|1|1"}},
      {"built-in exercises are not journalled",
       "INSERT INTO exercises (name, created_at) VALUES ('Lunge', 'x'); UPDATE exercises SET name = 'Front squat' "
       "WHERE id = 1; DELETE FROM exercises WHERE name = 'Lunge'",
       {}},
      {"a custom exercise used by two sets of a session marks that session twice in one statement",
       "UPDATE exercises SET name = 'My big lift' WHERE id = 2",
       {"auth:ann|exercise|2|1", "auth:ann|workout|1|2"}},
      {"turning a custom exercise into a built-in one still marks it and its sessions",
       "UPDATE exercises SET is_custom = 0 WHERE id = 2", {"auth:ann|exercise|2|1", "auth:ann|workout|1|2"}},
      {"an exercise whose owner key is cleared keeps its old scope",
       "UPDATE exercises SET owner_key = NULL WHERE id = 2", {"auth:ann|exercise|2|1", "auth:ann|workout|1|2"}},
      {"moving a set marks both sessions", "UPDATE workout_sets SET session_id = 1 WHERE id = 3",
       {"auth:ann|workout|1|1", "local:default|workout|2|1"}},
      {"moving a tag link marks both notes", "UPDATE note_tags SET note_id = 2 WHERE tag_id = 2",
       {"auth:ann|note|1|1", "local:default|note|2|1"}},
      {"renaming a tag marks every note that carries it", "UPDATE tags SET name = 'job' WHERE id = 1",
       {"auth:ann|note|1|1", "local:default|note|2|1"}},
      // Once by the tag's trigger before the links go, once by each link's own delete trigger.
      {"deleting a tag marks its notes before the links go", "DELETE FROM tags WHERE id = 1",
       {"auth:ann|note|1|2", "local:default|note|2|2"}},
      {"a note linked to one recording by two links is marked twice by one update",
       "INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (1, 1, 1, 'y');"
       "DELETE FROM sync_dirty_entities; UPDATE recordings SET synced_at = 'now' WHERE id = 1",
       {"auth:ann|note|1|2"}},
      {"editing a transcript marks its notes, directly or through their links",
       "UPDATE transcriptions SET text = 'uno' WHERE id = 1", {"auth:ann|note|1|1"}},
  };
  for (const JournalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Connection conn = migrated_memory();
    exec(conn, kFixture);
    exec(conn, "DELETE FROM sync_dirty_entities");
    exec(conn, c.action);
    EXPECT_EQ(rows(conn, "SELECT account_scope, kind, local_id, generation FROM sync_dirty_entities "
                         "ORDER BY kind, local_id, account_scope"),
              c.journal);
  }
}

// The transcription triggers were rewritten to be served by indexes; on the same edits they must write the
// same journal rows, in the same order, as the ones of the history they replaced.
TEST(MigrationDirtyJournal, IndexedTranscriptionTriggersWriteWhatTheOldOnesWrote) {
  // Transcription 1 reaches note 1 directly and through two links, note 2 only through a link and note 3 only
  // directly; note 4 has nothing to do with it.
  constexpr std::string_view kNotesOfOneTranscript = R"sql(
INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, 'a.wav', 1, 1), (2, 'b.wav', 1, 1);
INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 'one', 'local'), (2, 2, 'two', 'local');
INSERT INTO notes (id, transcription_id, title, owner_key)
VALUES (4, 2, 'N4', NULL), (3, 1, 'N3', 'auth:bob'), (2, 2, 'N2', NULL), (1, 1, 'N1', 'auth:ann');
INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
VALUES (1, 1, 1, 'x'), (1, 2, 1, 'y'), (2, 1, 1, 'x'), (4, 2, 2, 'x');
)sql";
  const char* const kEdits[] = {
      "UPDATE transcriptions SET text = 'uno' WHERE id = 1",
      "UPDATE transcriptions SET text = 'dos' WHERE id = 2",
      "UPDATE transcriptions SET text = upper(text)",
      "DELETE FROM sync_dirty_entities WHERE local_id = 1; UPDATE transcriptions SET text = 'again' WHERE id = 1",
      "DELETE FROM note_recordings; DELETE FROM sync_dirty_entities; DELETE FROM transcriptions WHERE id = 1",
      "DELETE FROM transcriptions",
  };
  auto journal_after = [&](const std::vector<Migration>& history, std::string_view edit) {
    Connection conn = open_memory();
    migrate(conn, history);
    exec(conn, "PRAGMA foreign_keys = OFF");  // keep every note, so each edit reaches all of them
    exec(conn, kNotesOfOneTranscript);
    exec(conn, "DELETE FROM sync_dirty_entities");
    exec(conn, edit);
    return rows(conn, "SELECT account_scope, kind, local_id, generation FROM sync_dirty_entities ORDER BY rowid");
  };
  const auto old_triggers = migrations_through("m20260727_000070_keep_deleted_notes_out_of_search");
  for (const char* edit : kEdits) {
    SCOPED_TRACE(edit);
    const auto expected = journal_after(old_triggers, edit);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(journal_after(Migrator::migrations(), edit), expected);
  }
}

TEST(MigrationDirtyJournal, ChangesKeepMarkingUntilCleared) {
  Connection conn = migrated_memory();
  exec(conn, kFixture);
  // Note 2 was marked by its insert and by its one tag link; a further change raises the generation.
  EXPECT_EQ(value(conn, "SELECT generation FROM sync_dirty_entities WHERE kind = 'note' AND local_id = 2"), "2");
  exec(conn, "UPDATE notes SET title = 'N2b' WHERE id = 2");
  EXPECT_EQ(value(conn, "SELECT generation FROM sync_dirty_entities WHERE kind = 'note' AND local_id = 2"), "3");
}

TEST(MigrationDirtyJournal, RowsPresentBeforeTheJournalAreNotMarked) {
  Connection conn = open_memory();
  migrate(conn, migrations_through("m20260719_000047_rotate_sync_keys"));
  exec(conn, "INSERT INTO projects (user_id, name) VALUES (1, 'Old')");
  migrate(conn, Migrator::migrations());
  EXPECT_EQ(value(conn, "SELECT count(*) FROM sync_dirty_entities"), "0");
}

}  // namespace
}  // namespace orlix::db
