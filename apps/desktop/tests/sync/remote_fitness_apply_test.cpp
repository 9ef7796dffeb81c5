/*
 * Calls the apply functions for workouts and exercises directly, without envelopes or pages, and
 * reads the tables and links back. Each call builds a header, lets in_transaction supply the
 * current link and connection, and passes the document on, or no document for a deletion. Setup
 * provides the two exercises that the fixture workout names, because a set whose custom exercise
 * is missing refuses the whole workout. Successive calls in a test share one database, so their
 * revisions have to rise for a change to take effect.
 */
#include <gtest/gtest.h>

#include <string>

#include "sync/domain/composed_document.h"
#include "sync/domain/remote_fitness.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;

class RemoteFitnessApply : public RemoteApplyTest {
 protected:
  // The base setup comes first, since the rows below need its database. The custom exercise is
  // received at revision 1, so later documents for it need at least 2.
  void SetUp() override {
    RemoteApplyTest::SetUp();
    // The shared catalogue row of the bench press, and the custom exercise the sets name, received before.
    exercise(50, false, std::string(kCatalogBench), "Bench Press");
    ASSERT_TRUE(exercise_document(custom_exercise()));
  }
  // The digest comes from a fixed text and not from the document, so two calls differ just in
  // their document, revision and deletion flag.
  DomainResult<void> workout(const std::optional<WorkoutDocument>& doc, std::uint64_t revision = 1,
                             bool deleted = false) {
    const SyncHeader header = header_for(SyncObjectKind::Workout, kWorkoutId, revision, deleted);
    return in_transaction(kWorkoutId, [&](const auto& link, db::Connection& c) {
      return apply_remote_workout(doc, link, c, kScope, header, digest("workout plaintext"), kUser);
    });
  }
  DomainResult<void> exercise_document(const std::optional<ExerciseDocument>& doc, std::uint64_t revision = 1,
                                       bool deleted = false) {
    const SyncHeader header = header_for(SyncObjectKind::Exercise, kCustomExerciseId, revision, deleted);
    return in_transaction(kCustomExerciseId, [&](const auto& link, db::Connection& c) {
      return apply_remote_exercise_document(doc, link, c, kScope, header, digest("exercise plaintext"), kUser);
    });
  }
  // Meant for tests with a single session. The column is put into the SQL as it is, so it can also
  // be an expression.
  std::string session_column(std::string_view column) {
    return value("SELECT " + std::string(column) + " AS v FROM workout_sessions");
  }
  std::string set_ids() { return value("SELECT group_concat(id) AS v FROM (SELECT id FROM workout_sets ORDER BY id)"); }
};

// An unknown sport is treated differently for new and existing workouts. A new one is stored as
// "mixed". On an update, a missing sport keeps the "running" set here, and an unknown one is
// refused, with the link still at revision 2.
TEST_F(RemoteFitnessApply, SportOfNewAndUpdatedWorkouts) {
  WorkoutDocument doc = workout_document();
  doc.sport_type = "chess";
  ASSERT_TRUE(workout(doc));
  EXPECT_EQ(session_column("sport_type"), "mixed");

  exec("UPDATE workout_sessions SET sport_type = 'running'");
  doc.sport_type = std::nullopt;
  ASSERT_TRUE(workout(doc, 2));
  EXPECT_EQ(session_column("sport_type"), "running");

  doc.sport_type = "chess";
  auto refused = workout(doc, 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(link_of(kWorkoutId)->last_synced_revision, 2);
}

// An update deletes the sets and inserts them again, so the same sync id gets a new row id and its
// link has to follow.
TEST_F(RemoteFitnessApply, SetsAreReplacedAndTheirLinksFollow) {
  ASSERT_TRUE(workout(workout_document()));
  EXPECT_EQ(count("workout_sets"), "2");
  const std::int64_t first_a = link_of(kSetA)->local_id;
  // A record that points at the first row of the set, to show that records do not outlive the rows
  // they name.
  exec("INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, set_id, achieved_at, "
       "created_at) VALUES (1, ?, 50, 'weight', 60.5, ?, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
       {text(kScope), db::SqlValue(first_a)});

  // With the second set gone from the document, its row and its link go too. The first set is
  // written anew, so its id is higher than before and the record made above is gone.
  WorkoutDocument fewer = workout_document();
  fewer.sets.pop_back();
  ASSERT_TRUE(workout(fewer, 2));
  EXPECT_EQ(count("workout_sets"), "1");
  EXPECT_GT(link_of(kSetA)->local_id, first_a);
  EXPECT_EQ(set_ids(), std::to_string(link_of(kSetA)->local_id));
  EXPECT_FALSE(link_of(kSetB));
  EXPECT_EQ(count("personal_records"), "0");
  EXPECT_EQ(value("SELECT is_pr || '/' || exercise_id || '/' || reps || '/' || weight_kg AS v FROM workout_sets"),
            "0/50/8/60.5");

  // A set with deleted_at counts as absent: the first set loses its row and link, and the second
  // one, back in the document, gets both again.
  WorkoutDocument skipped = workout_document();
  skipped.sets[0].deleted_at = kSent;
  ASSERT_TRUE(workout(skipped, 3));
  EXPECT_EQ(count("workout_sets"), "1");
  EXPECT_FALSE(link_of(kSetA));
  EXPECT_TRUE(link_of(kSetB));
}

// The first set is valid and just the second names an unknown exercise. Still no session, set or
// link remains, so a workout is received whole or not at all.
TEST_F(RemoteFitnessApply, SetNamingAnUnreceivedCustomExerciseWritesNothing) {
  WorkoutDocument doc = workout_document();
  doc.sets[1].exercise.custom_sync_id = "0190a0b0-0000-7000-8000-0000000000e1";
  auto refused = workout(doc);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(count("workout_sessions"), "0");
  EXPECT_EQ(count("workout_sets"), "0");
  EXPECT_FALSE(link_of(kWorkoutId));
}

// Three ways to find the row for a catalogue exercise, tried on one workout: by catalogue id, then
// by name, then by making a new row.
TEST_F(RemoteFitnessApply, CatalogueExercisesUseSharedRows) {
  WorkoutDocument doc = workout_document();
  doc.sets.pop_back();
  ASSERT_TRUE(workout(doc));
  // The shared row takes the catalogue entry's name, category and equipment.
  EXPECT_EQ(value("SELECT name || '/' || category || '/' || equipment || '/' || ifnull(owner_key, '-') AS v "
                   "FROM exercises WHERE id = 50"),
            "Bench Press/chest/barbell/-");

  // With the row of that catalogue id gone, a shared row of the same name without an id is taken
  // over: row 70 gets the id and the set points to it.
  exec("DELETE FROM exercises WHERE id = 50");
  exercise(70, false, std::nullopt, "Bench Press");
  ASSERT_TRUE(workout(doc, 2));
  EXPECT_EQ(value("SELECT catalog_id AS v FROM exercises WHERE id = 70"), std::string(kCatalogBench));
  EXPECT_EQ(value("SELECT exercise_id AS v FROM workout_sets"), "70");

  // An id and name that match no row give a row owned by this scope, not a shared one. The second
  // call must find that row again, so the count stays 1.
  doc.sets[0].exercise = catalog_exercise("elsewhere:kettlebell-halo", "Kettlebell halo");
  ASSERT_TRUE(workout(doc, 3));
  ASSERT_TRUE(workout(doc, 4));
  EXPECT_EQ(value("SELECT COUNT(*) || '/' || owner_key || '/' || name AS v FROM exercises "
                   "WHERE catalog_id = 'elsewhere:kettlebell-halo'"),
            "1/" + std::string(kScope) + "/Kettlebell halo");
}

// A shared row of the same name without a catalogue id, older than the catalogue's row: the set goes to the
// catalogue's row, and the older one is left as it is (giving it the id as well would break the id's unique rule).
TEST_F(RemoteFitnessApply, TheCatalogueRowWinsOverAnOlderRowOfItsName) {
  // Moving the catalogue's row from 50 to 80 makes room for a lower id, so row 60 would come first
  // in a search by name in id order.
  exec("UPDATE exercises SET id = 80 WHERE id = 50");
  exercise(60, false, std::nullopt, "Bench Press");
  WorkoutDocument doc = workout_document();
  doc.sets.pop_back();
  ASSERT_TRUE(workout(doc));
  EXPECT_EQ(value("SELECT exercise_id AS v FROM workout_sets"), "80");
  EXPECT_EQ(value("SELECT ifnull(catalog_id, '-') AS v FROM exercises WHERE id = 60"), "-");
}

// Deleting a workout that was never received succeeds and leaves no link, so the document at
// revision 1 can still be applied afterwards.
TEST_F(RemoteFitnessApply, DeletionRemovesTheSessionItsSetsAndRecords) {
  ASSERT_TRUE(workout(std::nullopt, 1, true));
  EXPECT_FALSE(link_of(kWorkoutId));
  ASSERT_TRUE(workout(workout_document()));
  exec("INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, set_id, achieved_at, "
       "created_at) VALUES (1, ?, 50, 'weight', 60.5, ?, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
       {text(kScope), db::SqlValue(link_of(kSetA)->local_id)});
  // After a real deletion the rows and the record are gone, but the link stays and remembers
  // revision 2.
  ASSERT_TRUE(workout(std::nullopt, 2, true));
  EXPECT_EQ(count("workout_sessions") + count("workout_sets") + count("personal_records"), "000");
  EXPECT_EQ(link_of(kWorkoutId)->last_synced_revision, 2);
}

TEST_F(RemoteFitnessApply, CustomExerciseDocumentsFollowTheirRevision) {
  const std::string id = std::to_string(link_of(kCustomExerciseId)->local_id);
  EXPECT_EQ(value("SELECT name || '/' || is_custom || '/' || owner_key AS v FROM exercises WHERE id = " + id),
            "Sled push/1/" + std::string(kScope));

  // Revision 1 is already known from the setup, so the new name is ignored although the call
  // succeeds. The same document at revision 2 is applied.
  ExerciseDocument renamed = custom_exercise();
  renamed.name = "Heavy sled push";
  ASSERT_TRUE(exercise_document(renamed, 1));
  EXPECT_EQ(value("SELECT name AS v FROM exercises WHERE id = " + id), "Sled push");
  EXPECT_EQ(link_of(kCustomExerciseId)->last_plaintext_sha256, digest("exercise plaintext"));
  ASSERT_TRUE(exercise_document(renamed, 2));
  EXPECT_EQ(value("SELECT name AS v FROM exercises WHERE id = " + id), "Heavy sled push");
  EXPECT_EQ(link_of(kCustomExerciseId)->last_synced_revision, 2);

  // While a set still uses the exercise, its deletion keeps the row and just moves the link on to
  // revision 3. Once the workout is deleted, a further deletion at revision 4 removes the row.
  ASSERT_TRUE(workout(workout_document()));
  ASSERT_TRUE(exercise_document(std::nullopt, 3, true));
  EXPECT_EQ(value("SELECT COUNT(*) AS v FROM exercises WHERE id = " + id), "1");
  EXPECT_EQ(link_of(kCustomExerciseId)->last_synced_revision, 3);
  ASSERT_TRUE(workout(std::nullopt, 2, true));
  ASSERT_TRUE(exercise_document(std::nullopt, 4, true));
  EXPECT_EQ(value("SELECT COUNT(*) AS v FROM exercises WHERE id = " + id), "0");
}

}  // namespace
}  // namespace orlix::sync::domain
