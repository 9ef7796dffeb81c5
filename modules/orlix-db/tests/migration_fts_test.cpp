// Full-text search of notes: the index kept by triggers on notes and transcriptions, its rebuild when notes
// were scoped to owners, the removal of soft-deleted notes from it, and the first external-content form that
// the rebuild replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// The two texts share no word, so a match on "budget" or "hose" tells which transcript a note was
// indexed with.
constexpr std::string_view kTranscripts = R"sql(
INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, 'a.wav', 1000, 10);
INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 'quarterly budget review', 'local');
INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (2, 1, 'garden hose', 'local');
)sql";

// The closing semicolon matters: cases append further statements directly to this text.
constexpr std::string_view kPlanningNote =
    "INSERT INTO notes (id, transcription_id, title, summary, owner_key) "
    "VALUES (1, 1, 'Planning meeting', 'Roadmap', 'auth:ann');";

// group_concat returns NULL when no row matches, and coalesce turns that into 'none' so that every
// result is a plain string. The words are pasted into a quoted FTS5 query and must not contain a
// single quote. The order of several rowids is not fixed here, so the tests keep to queries that
// match one note at most.
std::string matches(std::string_view words) {
  return fmt::format("SELECT coalesce(group_concat(rowid), 'none') FROM notes_fts WHERE notes_fts MATCH '{}'",
                     words);
}

struct Expectation {
  std::string query;
  const char* expect;
};

// The script runs on a fully migrated database that already holds the two transcripts, and every
// expectation is checked after the whole script has finished.
struct FtsCase {
  const char* name;
  std::string script;
  std::vector<Expectation> expectations;
};

TEST(MigrationFts, TriggersKeepTheIndexInStepWithNotesAndTranscripts) {
  // A std::string copy, because the cases join it to literals with +, which a string_view does not
  // offer.
  const std::string note(kPlanningNote);
  const FtsCase kCases[] = {
      {"a new note is found by title, summary and transcript words",
       note,
       {{matches("planning"), "1"}, {matches("roadmap"), "1"}, {matches("budget"), "1"}, {matches("hose"), "none"}}},
      {"the owner key is stored but not searched",
       note,
       {{"SELECT owner_key FROM notes_fts WHERE rowid = 1", "auth:ann"}, {matches("ann"), "none"}}},
      {"a missing summary is stored as empty text",
       "INSERT INTO notes (id, transcription_id, title) VALUES (1, 1, 'Plain');",
       {{"SELECT quote(summary) FROM notes_fts WHERE rowid = 1", "''"}, {matches("plain"), "1"}}},
      {"a new title replaces the old words",
       note + "UPDATE notes SET title = 'Retro' WHERE id = 1;",
       {{matches("planning"), "none"}, {matches("retro"), "1"}, {matches("budget"), "1"}}},
      {"updating another column keeps the same words",
       note + "UPDATE notes SET embedding = x'0102' WHERE id = 1;",
       {{matches("planning"), "1"}, {"SELECT count(*) FROM notes_fts", "1"}}},
      {"a deleted note leaves the index",
       note + "DELETE FROM notes WHERE id = 1;",
       {{matches("planning"), "none"}, {"SELECT count(*) FROM notes_fts", "0"}}},
      {"a soft-deleted note leaves the index",
       note + "UPDATE notes SET deleted_at = CURRENT_TIMESTAMP WHERE id = 1;",
       {{matches("planning"), "none"}, {"SELECT count(*) FROM notes_fts", "0"}}},
      {"a note stored soft-deleted is never indexed",
       "INSERT INTO notes (id, transcription_id, title, deleted_at) VALUES (1, 1, 'Planning', '2026-01-01');",
       {{matches("planning"), "none"}, {matches("budget"), "none"}}},
      {"a restored note is indexed again with its current text",
       note + "UPDATE notes SET deleted_at = CURRENT_TIMESTAMP WHERE id = 1;"
              "UPDATE transcriptions SET text = 'annual forecast' WHERE id = 1;"
              "UPDATE notes SET deleted_at = NULL WHERE id = 1;",
       {{matches("planning"), "1"}, {matches("forecast"), "1"}, {matches("budget"), "none"},
        {"SELECT owner_key FROM notes_fts WHERE rowid = 1", "auth:ann"}}},
      {"a new owner key is stored",
       note + "UPDATE notes SET owner_key = 'auth:bo' WHERE id = 1;",
       {{"SELECT owner_key FROM notes_fts WHERE rowid = 1", "auth:bo"}, {matches("planning"), "1"}}},
      {"pointing a note at another transcription re-indexes its transcript",
       "INSERT INTO notes (id, transcription_id, title) VALUES (1, 2, 'Chores');"
       "UPDATE notes SET transcription_id = 1 WHERE id = 1;",
       {{matches("budget"), "1"}, {matches("hose"), "none"}}},
      {"an edited transcript re-indexes its live notes",
       note + "UPDATE transcriptions SET text = 'annual forecast' WHERE id = 1;",
       {{matches("forecast"), "1"}, {matches("budget"), "none"}}},
      {"an edited transcript does not bring back a soft-deleted note",
       note + "UPDATE notes SET deleted_at = CURRENT_TIMESTAMP WHERE id = 1;"
              "UPDATE transcriptions SET text = 'annual forecast' WHERE id = 1;",
       {{matches("forecast"), "none"}, {matches("budget"), "none"}}},
      {"a transcript inserted after its note reaches the index",
       // Only reachable with foreign keys off, as when rows arrive out of order.
       "PRAGMA foreign_keys = OFF;"
       "INSERT INTO notes (id, transcription_id, title) VALUES (1, 3, 'Later');"
       "INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (3, 1, 'late words', 'local');"
       "PRAGMA foreign_keys = ON;",
       {{matches("late"), "1"}}},
  };
  for (const FtsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Connection conn = migrated_memory();
    // The transcripts go in first because the notes refer to them by id, with foreign keys in
    // force except where a script turns them off.
    exec(conn, kTranscripts);
    exec(conn, c.script);
    for (const Expectation& e : c.expectations) {
      // This trace nests inside the case's own, so a failure names both the case and the query.
      SCOPED_TRACE(e.query);
      EXPECT_EQ(value(conn, e.query), e.expect);
    }
    // This insert is an FTS5 command and adds no row. It compares the index with the stored text,
    // and so catches leftover or missing terms that the few words searched above would not reveal.
    EXPECT_EQ(try_exec(conn, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check')"), "ok");
  }
}

// A database that indexed notes before soft-deleted ones were kept out: the upgrade removes the notes
// soft-deleted under the old triggers, keeps every live note as it was, and the new triggers take over.
TEST(MigrationFts, UpgradeDropsSoftDeletedNotesAndKeepsTheRest) {
  Connection conn = open_memory();
  // Stops while the old triggers are still in place, so that the soft-deleted notes get into the
  // index in the first place.
  migrate(conn, migrations_through("m20260727_000069_index_note_transcriptions"));
  exec(conn, kTranscripts);
  exec(conn, R"sql(
INSERT INTO notes (id, transcription_id, title, summary, owner_key) VALUES (1, 1, 'Alpha', 'first', 'auth:ann');
INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (2, 2, 'Beta', 'auth:bo');
INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (3, 1, 'Gamma', 'auth:ann');
INSERT INTO notes (id, transcription_id, title, owner_key, deleted_at) VALUES (4, 1, 'Delta', 'auth:ann', '2026-01-01');
UPDATE notes SET deleted_at = '2026-02-01' WHERE id = 3;
)sql");
  // The old triggers index every note they are given.
  ASSERT_EQ(value(conn, "SELECT count(*) FROM notes_fts"), "4");
  // Taken before the upgrade, so the later comparison is with what the old triggers really stored
  // and not with a hand-written copy.
  const auto live_rows = rows(conn, "SELECT rowid, title, summary, transcription_text, owner_key FROM notes_fts "
                                    "WHERE rowid IN (1, 2) ORDER BY rowid");

  // Runs the remaining migrations on the same connection, over an index that is already filled.
  migrate(conn, Migrator::migrations());
  // One comparison covers both promises: notes 3 and 4 are gone, and notes 1 and 2 have the same
  // text and owner as before.
  EXPECT_EQ(rows(conn, "SELECT rowid, title, summary, transcription_text, owner_key FROM notes_fts ORDER BY rowid"),
            live_rows);
  // The stored rows and the searchable terms are separate in FTS5, so the words of the removed
  // notes are searched for as well.
  EXPECT_EQ(value(conn, matches("gamma")), "none");
  EXPECT_EQ(value(conn, matches("delta")), "none");
  EXPECT_EQ(try_exec(conn, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check')"), "ok");

  // Both directions are tried on notes written before the upgrade. Note 3 has no index row when it
  // is restored, so the trigger must cope with adding it afresh; note 1 has one, which must now be
  // removed.
  exec(conn, "UPDATE notes SET deleted_at = NULL WHERE id = 3; UPDATE notes SET deleted_at = '2026-03-01' WHERE id = 1;");
  EXPECT_EQ(value(conn, matches("gamma")), "3");
  EXPECT_EQ(value(conn, matches("alpha")), "none");
}

TEST(MigrationFts, RebuildIndexesLiveNotesWithTheirTranscripts) {
  Connection conn = open_memory();
  // At this point the index still has its first form, so the migrations that follow have to
  // rebuild it from the notes and transcriptions tables.
  migrate(conn, migrations_through("m20260401_000001_create_user_templates"));
  exec(conn, kTranscripts);
  exec(conn, R"sql(
INSERT INTO notes (id, transcription_id, title) VALUES (1, 1, 'Alpha');
INSERT INTO notes (id, transcription_id, title, summary, deleted_at) VALUES (2, 2, 'Beta', 'Gone', '2026-01-01');
)sql");
  migrate(conn, Migrator::migrations());

  // The note was written without a summary or an owner, and quote() shows that both are stored as
  // empty text, not as NULL. Note 2 was soft-deleted beforehand and must not appear, which leaves
  // a single row and no need for an ORDER BY.
  EXPECT_EQ(rows(conn, "SELECT rowid, title, quote(summary), transcription_text, quote(owner_key) FROM notes_fts"),
            std::vector<std::string>{"1|Alpha|''|quarterly budget review|''"});
  // The word occurs in the transcript alone, so this match proves that the rebuild indexed the
  // joined text and did not merely store it.
  EXPECT_EQ(value(conn, matches("budget")), "1");
  EXPECT_EQ(value(conn, matches("beta")), "none");
}

// Between the first full-text migration and the rebuild, the index reads its text from notes and the
// triggers must hand FTS5 the old values to remove them.
TEST(MigrationFts, FirstFormFollowsInsertUpdateAndDelete) {
  // A step holds one change and the search results expected right after it.
  struct Step {
    const char* name;
    const char* statement;
    const char* planning;  // rowids matching "planning"
    const char* retro;
  };
  // The order is part of the test, as each step works on the note left by the one before. The
  // update of another column leaves the title alone, so "planning" must still match; the new title
  // must then take the old word out as well as put the new one in.
  const Step kSteps[] = {
      {"insert", "INSERT INTO notes (id, transcription_id, title, summary) VALUES (1, 1, 'Planning', 'Q3')", "1",
       "none"},
      {"update of another column", "UPDATE notes SET embedding = x'01' WHERE id = 1", "1", "none"},
      {"new title", "UPDATE notes SET title = 'Retro' WHERE id = 1", "none", "1"},
      {"delete", "DELETE FROM notes WHERE id = 1", "none", "none"},
  };
  // A single connection serves all steps, unlike the table of cases above, because the index has
  // to follow one note through its whole life.
  Connection conn = open_memory();
  migrate(conn, migrations_through("m20240101_000009_create_fts"));
  exec(conn, "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, 'a', 1, 1);"
             "INSERT INTO transcriptions (id, recording_id, text, provider) VALUES (1, 1, 't', 'local');");
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    exec(conn, s.statement);
    // Both words are checked after every step, so a term left behind by an update or a delete is
    // noticed at the step that caused it.
    EXPECT_EQ(value(conn, matches("planning")), s.planning);
    EXPECT_EQ(value(conn, matches("retro")), s.retro);
  }
  // FTS5's integrity check fails when the index holds terms that the content table no longer has.
  EXPECT_EQ(try_exec(conn, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check')"), "ok");
}

}  // namespace
}  // namespace orlix::db
