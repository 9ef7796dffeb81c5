/*
 * Runs received documents through apply_remote_document on the test database and checks when they
 * are applied, when they are refused and what is left behind. A document travels with its header
 * and with the journal generation and link the caller saw earlier; if these no longer match the
 * database, the apply fails with LocalStateChanged. Tests of an existing object first receive a
 * project and take its link from there, while conflict tests insert a conflict row and pass its id
 * as the resolution. The outcome is then read back from the tables by SQL, since a refusal must
 * also leave the data as it was.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sync/domain/apply.h"
#include "sync/domain/composed_document.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;

class RemoteDocumentDispatch : public RemoteApplyTest {
 protected:
  // Fixes the scope, the user and the digest, and leaves the two expectations to each test. It
  // calls the dispatch on the plain connection without in_transaction, so when a failed apply
  // leaves nothing behind, the undoing is not this helper's work.
  DomainResult<void> apply(RemoteDocument doc, const SyncHeader& header, std::optional<std::int64_t> generation,
                           const std::optional<db::sync_entity_link::Model>& expected,
                           const std::optional<ConflictResolution>& resolution = std::nullopt,
                           PersonalRecords records = PersonalRecords::Leave) {
    return apply_remote_document(generation, expected, std::move(doc), conn(), kScope, header, digest("remote"),
                                 kUser, resolution, records);
  }
  // A project received once: linked at revision 1, and dirty at generation 1 from its own insert.
  db::sync_entity_link::Model received_project() {
    // Neither a generation nor a link is expected, which is right only while the object is
    // unknown; a second call in the same test would be refused.
    EXPECT_TRUE(apply(project_document(), header_for(SyncObjectKind::Project, kProjectId), std::nullopt,
                      std::nullopt));
    return *link_of(kProjectId);
  }
  // Stores a conflict between local revision 1 and remote revision 2 with empty JSON documents and
  // returns its id. Passing another status gives a conflict that is already closed.
  std::int64_t open_conflict(std::string_view object_id, std::string_view kind, std::string_view status = "open") {
    exec("INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
         "local_document_json, remote_document_json, remote_header_json, status, created_at) "
         "VALUES (?, ?, ?, 1, 2, '{}', '{}', '{}', ?, '2026-01-01T00:00:00Z')",
         {text(kScope), text(object_id), text(kind), text(status)});
    // The highest id belongs to the row just inserted, as ids grow with each insert.
    return std::stoll(value("SELECT MAX(id) AS v FROM sync_conflicts"));
  }
};

TEST_F(RemoteDocumentDispatch, NewObjectsNeedNoExpectation) {
  const auto before = link_of(kProjectId);
  EXPECT_FALSE(before);
  auto applied = apply(project_document(), header_for(SyncObjectKind::Project, kProjectId), std::nullopt, std::nullopt);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(count("projects"), "1");

  // A link that appeared after the caller looked (a local create raced the pull) refuses the apply.
  ProjectDocument renamed = project_document();
  renamed.name = "Renamed";
  // Revision 2 is newer than the stored one, so the refusal is due to the link that was not
  // expected, not to an old revision.
  auto raced = apply(renamed, header_for(SyncObjectKind::Project, kProjectId, 2), std::nullopt, std::nullopt);
  ASSERT_FALSE(raced);
  EXPECT_EQ(raced.error().kind(), Kind::LocalStateChanged);
  EXPECT_EQ(value("SELECT name AS v FROM projects"), "Atlas");
}

// A task received before its note and project waits for both; what arrives fills only a column that names
// its kind. An object of another kind under the id a column waits for leaves that column empty and the
// reference kept as received; before, any object under the id filled every column waiting for it.
TEST_F(RemoteDocumentDispatch, AWaitingReferenceIsFilledOnlyByAnObjectOfItsKind) {
  ASSERT_TRUE(apply(task_document(), header_for(SyncObjectKind::Task, kTaskId), std::nullopt, std::nullopt));
  // One row for the note and one for the project, neither of which has arrived.
  EXPECT_EQ(count("sync_unresolved_references"), "2");

  NoteDocument impostor = note_document();  // a note sent under the id the task names as its project
  impostor.sync_id = std::string(kProjectId);
  // Without this the note would itself name a project and could add a waiting reference of its
  // own, which would blur the check below.
  impostor.project_sync_id.reset();
  auto applied = apply(impostor, header_for(SyncObjectKind::Note, kProjectId), std::nullopt, std::nullopt);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(value("SELECT project_id AS v FROM tasks"), "<null>");
  // Here object_id is the id being waited for, not the task's own. The row survives with its field
  // "project", so a project arriving later under that id can still fill the column.
  EXPECT_EQ(value("SELECT field AS v FROM sync_unresolved_references WHERE object_id = ?", {text(kProjectId)}),
            "project");
  EXPECT_EQ(value("SELECT note_id AS v FROM tasks"), "<null>") << "the task waits for another note";
}

TEST_F(RemoteDocumentDispatch, LinkAndGenerationMustBeWhatTheCallerSaw) {
  const db::sync_entity_link::Model link = received_project();
  // Applying leaves the project out of the journal; a local write then marks it, at generation 3 here.
  EXPECT_FALSE(*db::LocalSyncRepository().dirty_generation(conn(), kScope, "project", link.local_id));
  // Setting the name to itself counts as a local write but keeps "Atlas", the name by which the
  // refused cases are recognised below.
  exec("UPDATE projects SET name = name");
  exec("UPDATE sync_dirty_entities SET generation = 3 WHERE kind = 'project'");
  db::sync_entity_link::Model touched = link;
  // Only the time differs from the stored link, so the last case shows that the update time is
  // left out of the comparison.
  touched.updated_at += std::chrono::hours(1);

  struct Case {
    std::string_view name;
    std::optional<std::int64_t> expected_generation;
    std::optional<db::sync_entity_link::Model> expected_link;
    bool applies;
  };
  db::sync_entity_link::Model other_revision = link;
  other_revision.local_revision += 1;
  // The case that applies must come last: a successful apply changes the name and the link, and
  // the refused cases before it rely on both being as first received.
  const Case cases[] = {
      {"generation 2 expected", 2, link, false},
      {"no generation expected", std::nullopt, link, false},
      {"no link expected", 3, std::nullopt, false},
      {"another local revision", 3, other_revision, false},
      {"same link but for its update time", 3, touched, true},
  };
  // The same revision serves for all cases, as a refused apply does not use it up.
  std::uint64_t revision = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectDocument doc = project_document();
    // The document carries the case's name, so the project's name tells whether this very document
    // was written.
    doc.name = std::string(c.name);
    auto applied = apply(doc, header_for(SyncObjectKind::Project, kProjectId, revision), c.expected_generation,
                         c.expected_link);
    if (c.applies) {
      ASSERT_TRUE(applied) << applied.error().to_string();
      EXPECT_EQ(value("SELECT name AS v FROM projects"), c.name);
    } else {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().kind(), Kind::LocalStateChanged);
      EXPECT_EQ(value("SELECT name AS v FROM projects"), "Atlas");
    }
  }
}

TEST_F(RemoteDocumentDispatch, GenerationExpectedWithoutJournalRowIsAChange) {
  const db::sync_entity_link::Model link = received_project();
  // With the journal empty the actual generation is none, so an expected 1 is a mismatch, just as
  // none was against 3 in the test above.
  exec("DELETE FROM sync_dirty_entities");
  auto applied = apply(project_document(), header_for(SyncObjectKind::Project, kProjectId, 2), 1, link);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::LocalStateChanged);
  // The same link is still valid because the refusal changed nothing; only the expected generation
  // differs from the failed call.
  EXPECT_TRUE(apply(project_document(), header_for(SyncObjectKind::Project, kProjectId, 2), std::nullopt, link));
}

TEST_F(RemoteDocumentDispatch, DocumentsMustFitTheHeaderKind) {
  auto mismatched = apply(note_document(), header_for(SyncObjectKind::Task, kTaskId), std::nullopt, std::nullopt);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().kind(), Kind::UnsupportedKind);
  // Template is refused even for a deletion, which carries no document that could fail to fit the
  // kind.
  auto templated = apply(DeletedDocument{}, header_for(SyncObjectKind::Template, kTaskId, 1, true), std::nullopt,
                         std::nullopt);
  ASSERT_FALSE(templated);
  EXPECT_EQ(templated.error().kind(), Kind::UnsupportedKind);
  // The two counts are texts and are joined, not added: "0" and "0" give "00".
  EXPECT_EQ(count("tasks") + count("notes"), "00");

  // A deletion reaches its kind's applier with no document.
  const db::sync_entity_link::Model link = received_project();
  // Read from the journal rather than written as a constant, so that the expectation holds
  // whatever the receipt left there.
  const auto generation = *db::LocalSyncRepository().dirty_generation(conn(), kScope, "project", link.local_id);
  ASSERT_TRUE(apply(DeletedDocument{}, header_for(SyncObjectKind::Project, kProjectId, 2, true), generation, link));
  EXPECT_EQ(count("projects"), "0");
}

TEST_F(RemoteDocumentDispatch, AppliedObjectsLeaveTheOutboxAndHoldTheRemoteRevision) {
  const db::sync_entity_link::Model link = received_project();
  // A queued upload of revision 2, which the received revision makes obsolete; if it stayed, the
  // device would still try to send it.
  exec("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, attempts, next_attempt_at, created_at, "
       "updated_at) VALUES (?, ?, 'project', 2, 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', "
       "'2026-01-01T00:00:00Z')",
       {text(kScope), text(kProjectId)});
  const auto generation = *db::LocalSyncRepository().dirty_generation(conn(), kScope, "project", link.local_id);
  ASSERT_TRUE(apply(project_document(), header_for(SyncObjectKind::Project, kProjectId, 7), generation, link));
  EXPECT_EQ(count("sync_outbox"), "0");
  const auto after = link_of(kProjectId);
  // Both revisions take the header's 7, not the 2 waiting in the outbox nor the successor of the
  // stored 1.
  EXPECT_EQ(after->local_revision, 7);
  EXPECT_EQ(after->last_synced_revision, 7);
  EXPECT_EQ(after->last_plaintext_sha256, digest("remote"));
}

TEST_F(RemoteDocumentDispatch, ResolutionClosesOnlyAnOpenConflict) {
  // The conflict belongs to the right object and kind, so its closed status is the only reason for
  // the refusal.
  const std::int64_t resolved = open_conflict(kTaskId, "task", "resolved_remote");
  auto refused = apply(task_document(), header_for(SyncObjectKind::Task, kTaskId), std::nullopt, std::nullopt,
                       ConflictResolution{resolved, "resolved_remote"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidRemoteObject);
  // The task is not kept either: document and resolution succeed or fail together.
  EXPECT_EQ(count("tasks"), "0");

  const std::int64_t open = open_conflict(kTaskId, "task");
  ASSERT_TRUE(apply(task_document(), header_for(SyncObjectKind::Task, kTaskId), std::nullopt, std::nullopt,
                    ConflictResolution{open, "resolved_remote"}));
  // Joins three facts into one text: the status, 1 if a resolution time is set, and the remote
  // revision. The 2 is the value open_conflict stored, which closing the conflict does not alter.
  EXPECT_EQ(value("SELECT status || '/' || (resolved_at IS NOT NULL) || '/' || remote_revision AS v FROM "
                  "sync_conflicts WHERE id = ?",
                  {db::SqlValue(open)}),
            "resolved_remote/1/2");
  EXPECT_EQ(count("tasks"), "1");
}

TEST_F(RemoteDocumentDispatch, WorkoutResolutionRebuildsRecordsOrRollsBack) {
  // The local exercise carries the catalogue id of the set that stays in the document, so the set
  // has an exercise to earn a record for.
  exercise(50, false, std::string(kCatalogBench), "Bench Press");
  WorkoutDocument doc = workout_document();
  doc.sets.pop_back();  // the catalogue set only
  const std::int64_t conflict = open_conflict(kWorkoutId, "workout");

  // Makes each insert into personal_records abort, so that rebuilding the records fails although
  // the document itself is good.
  exec("CREATE TRIGGER refuse_records BEFORE INSERT ON personal_records BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto failed = apply(doc, header_for(SyncObjectKind::Workout, kWorkoutId), std::nullopt, std::nullopt,
                      ConflictResolution{conflict, "resolved_remote"}, PersonalRecords::Recompute);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), Kind::FitnessRecalculation);
  // The workout and the closing of the conflict are undone along with the failed records. Since
  // the conflict is still open, the same id can be used again for the second attempt.
  EXPECT_EQ(count("workout_sessions"), "0");
  EXPECT_EQ(value("SELECT status AS v FROM sync_conflicts"), "open");

  exec("DROP TRIGGER refuse_records");
  ASSERT_TRUE(apply(doc, header_for(SyncObjectKind::Workout, kWorkoutId), std::nullopt, std::nullopt,
                    ConflictResolution{conflict, "resolved_remote"}, PersonalRecords::Recompute));
  EXPECT_NE(count("personal_records"), "0");
  // A single set is left after pop_back, and being the first for its exercise it must hold the
  // record.
  EXPECT_EQ(value("SELECT is_pr AS v FROM workout_sets"), "1");
  EXPECT_EQ(value("SELECT status AS v FROM sync_conflicts"), "resolved_remote");
}

}  // namespace
}  // namespace orlix::sync::domain
