/*
 * Drives prepare_outbox() with plain SQL edits and checks what it leaves in the tables. An edit
 * marks its entity in sync_dirty_entities; a run composes each marked entity, raises its revision
 * in sync_entity_links, queues a row in sync_outbox and clears the mark. The first run scans the
 * whole account instead, so tests about the journal call prepare() once beforehand. An entity that
 * cannot be composed is queued with an error and is not part of the returned count.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/stored_date_time.h"
#include "sync/domain/outbox.h"
#include "sync/sync_domain_fixture.h"

namespace orlix::sync::domain {
namespace {

using sync::testing::kScope;
using sync::testing::kT0;
using sync::testing::kUser;

class OutboxPreparationTest : public sync::testing::SyncDomainTest {
 protected:
  // Returns how many entities the run recorded. The error text is evaluated only when the
  // expectation fails, so a successful result is never asked for its error; after a failure the
  // count is 0.
  std::uint64_t prepare(const OutboxPreparation& options = {}) {
    auto changed = prepare_outbox(conn(), kScope, kUser, options);
    EXPECT_TRUE(changed) << changed.error().to_string();
    return changed ? *changed : 0;
  }
  std::string revision(std::string_view kind, std::int64_t id) {
    return scalar("SELECT CAST(local_revision AS TEXT) AS v FROM sync_entity_links WHERE account_scope = ? AND "
                  "kind = ? AND local_id = ?",
                  {sync::testing::text(kScope), sync::testing::text(kind), db::SqlValue(id)});
  }
  std::string count(std::string_view table) {
    return scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM " + std::string(table));
  }
  std::string dirty(std::string_view kind, std::int64_t id) {
    return scalar("SELECT CAST(generation AS TEXT) AS v FROM sync_dirty_entities WHERE kind = ? AND local_id = ?",
                  {sync::testing::text(kind), db::SqlValue(id)});
  }
  void clear_journal() { exec("DELETE FROM sync_dirty_entities"); }
  // The outbox rows held back with an error, as "kind revision error" lines.
  std::string held_back() {
    // GROUP_CONCAT over no rows gives NULL, which COALESCE turns into an empty text. Several rows
    // would be separated by newlines.
    return scalar("SELECT COALESCE(GROUP_CONCAT(kind || ' ' || revision || ' ' || last_error, char(10)), '') AS v "
                  "FROM sync_outbox WHERE last_error IS NOT NULL");
  }
};

TEST_F(OutboxPreparationTest, FirstRunScansTheAccountThenOnlyTheJournal) {
  note(1);
  note(2);
  task(3);
  // With the journal empty, the three entities can be found only by the scan.
  clear_journal();
  EXPECT_EQ(prepare(), 3u);
  EXPECT_EQ(revision("note", 1), "1");
  EXPECT_EQ(revision("note", 2), "1");
  EXPECT_EQ(revision("task", 3), "1");
  EXPECT_EQ(count("sync_outbox"), "3");
  EXPECT_EQ(scalar("SELECT state_value AS v FROM sync_local_state WHERE state_key = 'domain_scan_initialized_v1'"),
            "true");
  EXPECT_EQ(prepare(), 0u);
  EXPECT_EQ(count("sync_outbox"), "3");
}

// The first scan records every entity, so it leaves no journal row behind, however many rows the journal held;
// before, the rows past the first page each made a later run compose their entity again. One that cannot be
// composed is held back as refused.
TEST_F(OutboxPreparationTest, TheFirstScanLeavesNoJournalRowBehind) {
  // More notes than the 500 journal rows a later run takes, so the scan must clear past the first
  // page.
  for (int id = 1; id <= 600; ++id) note(id);
  exercise(5, true);
  workout(1);
  set(11, 1, 5, 1);
  // Set 11 now points to an exercise that is gone, which is what makes the workout impossible to
  // compose. The exercise's own journal row is removed next; those of the notes and the workout
  // stay for the scan to clear.
  exec("DELETE FROM exercises WHERE id = 5");
  exec("DELETE FROM sync_dirty_entities WHERE kind = 'exercise'");
  app::testing::LogCapture logs("orlix::sync::domain");
  EXPECT_EQ(prepare(), 600u);
  EXPECT_EQ(revision("note", 600), "1");
  EXPECT_EQ(count("sync_dirty_entities"), "0");
  EXPECT_EQ(held_back(), "workout 1 invalid_document") << "the workout that could not be composed";

  exec("UPDATE notes SET title = 'Renamed' WHERE id = 600");
  EXPECT_EQ(prepare(), 1u) << "an edit after the scan is the next run's";
  EXPECT_EQ(revision("note", 600), "2");
}

TEST_F(OutboxPreparationTest, QueuedRowsAreDueAtThePreparationsClock) {
  note(1);
  note(2);
  prepare();
  exec("DELETE FROM notes WHERE id = 2");
  exec("UPDATE notes SET title = 'Renamed' WHERE id = 1");
  // Three hours past the fixture's time, so a row stamped from any other clock would show. One row
  // comes from an edit and one from a deletion, and both must carry this time.
  const time::testing::ManualClock clock(kT0 + std::chrono::hours(3));
  EXPECT_EQ(prepare({.clock = &clock}), 2u);
  EXPECT_EQ(scalar("SELECT group_concat(next_attempt_at, ' ') AS v FROM (SELECT next_attempt_at FROM sync_outbox "
                   "WHERE revision = 2 ORDER BY id)"),
            db::format_stored_date_time(clock.now()) + " " + db::format_stored_date_time(clock.now()));
}

TEST_F(OutboxPreparationTest, EditsRaiseRevisionsOnlyWhenTheDocumentChanges) {
  note(1);
  task(2);
  prepare();
  exec("UPDATE notes SET title = 'Renamed' WHERE id = 1");
  exec("UPDATE notes SET title = title WHERE id = 1");  // two journal bumps, one change
  EXPECT_EQ(prepare(), 1u);
  EXPECT_EQ(revision("note", 1), "2");
  // The update marks the note although nothing changes. The run composes it, finds the same
  // document and leaves the revision at 2.
  exec("UPDATE notes SET title = title WHERE id = 1");
  EXPECT_EQ(prepare(), 0u) << "a byte-identical document records nothing";
  EXPECT_EQ(dirty("note", 1), "<none>") << "and its journal row is cleared";

  exec("INSERT INTO tags (id, name) VALUES (1, 'atlas')");
  exec("INSERT INTO note_tags (note_id, tag_id) VALUES (1, 1)");
  EXPECT_EQ(prepare(), 1u) << "a tag marks its note";
  EXPECT_EQ(revision("note", 1), "3");

  exec("DELETE FROM tasks WHERE id = 2");
  // A deletion is a revision of its own: the link outlives the task and moves from 1 to 2.
  EXPECT_EQ(prepare(), 1u);
  EXPECT_EQ(revision("task", 2), "2");
  EXPECT_EQ(scalar("SELECT last_plaintext_sha256 AS v FROM sync_entity_links WHERE kind = 'task'"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(OutboxPreparationTest, JournalRowsWithoutADocument) {
  prepare();
  note(1);
  // The note's journal row remains, but there is neither an entity to compose nor a link whose
  // deletion would have to be sent.
  exec("DELETE FROM notes WHERE id = 1");
  EXPECT_EQ(prepare(), 0u);
  EXPECT_EQ(dirty("note", 1), "<none>");
  EXPECT_EQ(count("sync_outbox"), "0") << "a note gone before it was linked sends nothing";

  // Written by hand to get a kind that the preparation does not support. Unlike an entity that
  // cannot be composed, this fails the whole run.
  exec("INSERT INTO sync_dirty_entities (account_scope, kind, local_id, generation) VALUES (?, 'template', 1, 1)",
       {sync::testing::text(kScope)});
  auto refused = prepare_outbox(conn(), kScope, kUser);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), SyncDomainError::Kind::UnsupportedKind);
  EXPECT_EQ(dirty("template", 1), "1") << "the row stays";
}

TEST_F(OutboxPreparationTest, FiveHundredRowsARun) {
  // Uses up the first scan, which has no such limit. After it, 501 journal rows take two runs:
  // 500, then 1.
  prepare();
  for (int id = 1; id <= 501; ++id) note(id);
  EXPECT_EQ(prepare(), 500u);
  EXPECT_EQ(revision("note", 501), "<none>");
  EXPECT_EQ(prepare(), 1u);
  EXPECT_EQ(revision("note", 501), "1");
}

TEST_F(OutboxPreparationTest, ARowEditedDuringTheRunStaysForTheNext) {
  note(1);
  prepare();
  exec("UPDATE notes SET title = 'A' WHERE id = 1");
  bool edited = false;
  // The hook runs after the document was recorded and before its journal row is cleared. The
  // exchange lets the edit happen once, however often the hook is called.
  OutboxPreparation options{.before_clearing_journal = [&] {
    if (!std::exchange(edited, true)) exec("UPDATE notes SET title = 'B' WHERE id = 1");
  }};
  EXPECT_EQ(prepare(options), 1u);
  // The run had read generation 1 and the edit made it 2, so the row is not cleared. Title A
  // became revision 2, and the next run makes title B revision 3.
  EXPECT_EQ(dirty("note", 1), "2");
  EXPECT_EQ(prepare(), 1u);
  EXPECT_EQ(revision("note", 1), "3");
}

TEST_F(OutboxPreparationTest, ACustomExerciseEditMarksItsWorkouts) {
  exercise(5, true);
  workout(1);
  set(11, 1, 5, 1);
  prepare();
  // A workout's document depends on its exercises, so the rename marks workout 1 as well, and both
  // get a new revision.
  exec("UPDATE exercises SET name = 'Sled pull' WHERE id = 5");
  EXPECT_EQ(dirty("exercise", 5), "1");
  EXPECT_EQ(dirty("workout", 1), "1");
  EXPECT_EQ(prepare(), 2u);
  EXPECT_EQ(revision("exercise", 5), "2");
  EXPECT_EQ(revision("workout", 1), "2");
}

TEST_F(OutboxPreparationTest, ScanGivesVanishedLinkedEntitiesTheirDeletion) {
  // There is a link but no project row. The scan therefore has to look at the links too, not just
  // at the entities that exist.
  link("project", 9);
  EXPECT_EQ(prepare(), 1u);
  EXPECT_EQ(revision("project", 9), "1") << "a link without digest takes the deletion at its own revision";
  EXPECT_EQ(count("sync_outbox"), "1");
}

// One workout whose set lost its exercise must not stop the rest of the account, nor wait in the journal: it
// is queued at a new revision held back as refused, the way the push holds back a document no receiver
// would take, and the edit that makes it whole again queues it to be sent.
TEST_F(OutboxPreparationTest, AnEntityThatCannotBeComposedIsHeldBackAsRefused) {
  exercise(5, true);
  workout(1);
  set(11, 1, 5, 1);
  note(1);
  prepare();
  // Drops the rows of the first run, so that the counts below cover just what follows.
  exec("DELETE FROM sync_outbox");
  exec("DELETE FROM exercises WHERE id = 5");
  // Marks the workout for the next run, where composing it fails because set 11 still names the
  // deleted exercise.
  exec("UPDATE workout_sessions SET name = 'Legs' WHERE id = 1");
  exec("UPDATE notes SET title = 'Renamed' WHERE id = 1");
  app::testing::LogCapture logs("orlix::sync::domain");
  EXPECT_EQ(prepare(), 2u) << "the note and the deleted exercise";
  EXPECT_EQ(revision("note", 1), "2");
  EXPECT_EQ(revision("workout", 1), "2") << "the held-back document is a revision of its own";
  EXPECT_EQ(dirty("workout", 1), "<none>") << "nothing of it waits in the journal";
  EXPECT_EQ(held_back(), "workout 2 invalid_document");
  db::LocalSyncRepository repository;
  EXPECT_EQ(*repository.count_outbox_failed_with(conn(), kScope, "invalid_document"), 1u);
  // One more than the run returned: the held-back workout counts as unsent, though not as
  // prepared.
  EXPECT_EQ(*repository.count_unsent(conn(), kScope), 3u) << "the note, the exercise's deletion, the workout";
  ASSERT_EQ(logs.messages().size(), 1u);
  EXPECT_EQ(logs.messages()[0],
            "Sync document could not be composed; held back as refused kind=workout local_id=1 "
            "reason=invalid sync object");

  exec("UPDATE workout_sessions SET name = 'Legs again' WHERE id = 1");
  EXPECT_EQ(prepare(), 0u) << "an edit that leaves it broken holds the same revision back again";
  // Revision 2 was never sent as a document, so a second failure reuses it and does not move on to
  // 3.
  EXPECT_EQ(revision("workout", 1), "2");
  EXPECT_EQ(dirty("workout", 1), "<none>");

  // Removing the set takes away the reference to the missing exercise, so the workout can be
  // composed again.
  exec("DELETE FROM workout_sets WHERE id = 11");
  EXPECT_EQ(prepare(), 1u) << "the mended workout";
  EXPECT_EQ(revision("workout", 1), "3");
  EXPECT_EQ(*repository.count_outbox_failed_with(conn(), kScope, "invalid_document"), 0u)
      << "the held-back revision is superseded";
  EXPECT_EQ(scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM sync_outbox WHERE kind = 'workout' AND revision = 3 "
                   "AND last_error IS NULL"),
            "1");
}

// An entity that was never composed takes its first revision held back, and its first composable document
// the revision after it.
TEST_F(OutboxPreparationTest, AnEntityNeverComposedIsHeldBackAtItsFirstRevision) {
  note(1);
  prepare();
  // Exercise 5 was never created here, so the workout is broken from the start. The scan is
  // already done, so it arrives through the journal.
  workout(1);
  set(11, 1, 5, 1);
  EXPECT_EQ(prepare(), 0u);
  EXPECT_EQ(held_back(), "workout 1 invalid_document");
  EXPECT_EQ(dirty("workout", 1), "<none>");
  exec("DELETE FROM workout_sets WHERE id = 11");
  EXPECT_EQ(prepare(), 1u);
  // Revision 1 was used up by the held-back row, even though that run returned 0.
  EXPECT_EQ(revision("workout", 1), "2");
}

}  // namespace
}  // namespace orlix::sync::domain
