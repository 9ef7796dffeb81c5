/*
 * Checks the rebuild of personal records that a stored mark asks for, and how two writers of
 * workout sets share the lock on those records. The single-threaded tests put the mark and the
 * rows in place, run the rebuild, then read back its result, the records and the mark, which turns
 * to false only when a rebuild succeeds. The threaded test opens three connections to one database
 * file and forces the order of its two writers with a held write transaction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "sync/domain/apply.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/fitness_derivations.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"
#include "workouts/workout_set_writes.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;

class FitnessDerivations : public RemoteApplyTest {
 protected:
  // Empties the whole table first, so passing no value leaves the entry absent rather than empty;
  // any other sync state stored there goes with it.
  void set_mark(std::optional<std::string> value) {
    exec("DELETE FROM sync_local_state");
    if (value) {
      ASSERT_TRUE(db::LocalSyncRepository().set_state(conn(), kScope, kFitnessDerivationsDirtyKey, *value));
    }
  }
  std::string mark() {
    auto state = db::LocalSyncRepository().get_state(conn(), kScope, kFitnessDerivationsDirtyKey);
    return state && *state ? **state : "<none>";
  }
  // A workout of one bench-press set that holds a weight record once records are rebuilt.
  void seed_workout() {
    exercise(50, false, std::string(kCatalogBench), "Bench Press");
    workout(1);
    exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, created_at) "
         "VALUES (1, 1, 50, 1, 5, 80, '2026-01-01T00:00:00Z')");
  }
};

TEST_F(FitnessDerivations, OnlyTheExactTextTrueRebuilds) {
  seed_workout();
  // Near misses: other case, a trailing space, the opposite value and no entry. Each is a success
  // that reports no work, and the mark keeps its exact text instead of being set to false.
  for (std::optional<std::string> text : {std::optional<std::string>("TRUE"), std::optional<std::string>("true "),
                                          std::optional<std::string>("false"), std::optional<std::string>()}) {
    SCOPED_TRACE(text.value_or("absent"));
    set_mark(text);
    auto rebuilt = rebuild_fitness_derivations_if_dirty(conn(), kScope, kUser);
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(*rebuilt);
    EXPECT_EQ(count("personal_records"), "0");
    EXPECT_EQ(mark(), text.value_or("<none>"));
  }
  set_mark("true");
  auto rebuilt = rebuild_fitness_derivations_if_dirty(conn(), kScope, kUser);
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(*rebuilt);
  EXPECT_NE(count("personal_records"), "0");
  EXPECT_EQ(mark(), "false");
}

TEST_F(FitnessDerivations, RebuildWithoutWorkoutsClearsTheRecords) {
  // A record with no workout behind it: the rebuild finds no sets to derive it from, so it must
  // go.
  exec("INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, achieved_at, created_at) "
       "VALUES (1, ?, 50, 'weight', 60, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
       {text(kScope)});
  set_mark("true");
  auto rebuilt = rebuild_fitness_derivations_if_dirty(conn(), kScope, kUser);
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(*rebuilt);
  EXPECT_EQ(count("personal_records"), "0");
  EXPECT_EQ(mark(), "false");
}

TEST_F(FitnessDerivations, FailedRebuildKeepsTheMarkForTheNextRun) {
  seed_workout();
  set_mark("true");
  // Makes every insert of a record fail, so the rebuild breaks off after it has found work to do.
  exec("CREATE TRIGGER refuse_records BEFORE INSERT ON personal_records BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto failed = rebuild_fitness_derivations_if_dirty(conn(), kScope, kUser);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), Kind::FitnessRecalculation);
  // The mark is what asks for the next rebuild; cleared after a failure, it would leave the
  // records out of date with nothing to prompt a repair.
  EXPECT_EQ(mark(), "true");
  // The lock is free again after the failure. The test gives up its own hold at once, before the
  // next rebuild runs.
  EXPECT_TRUE(fitness::pr_repo::PR_MUTATION_LOCK.try_lock());
  fitness::pr_repo::PR_MUTATION_LOCK.unlock();

  exec("DROP TRIGGER refuse_records");
  auto next = rebuild_fitness_derivations_if_dirty(conn(), kScope, kUser);
  ASSERT_TRUE(next);
  EXPECT_TRUE(*next);
  EXPECT_EQ(mark(), "false");
}

// A workout apply holds the personal-record lock across its transaction; a local add_sets, which takes the
// note lock and then the personal-record lock, waits for it and then runs, and both changes are kept.
TEST(FitnessLockOrder, SetsAddedDuringAWorkoutApplyWaitAndBothLand) {
  orlix::testing::TempDir dir;
  const auto file = dir.path() / "orlix.db";
  ASSERT_TRUE(db::testing::write_migrated_database(file));
  auto applier = db::Connection::open(file.string());
  auto editor = db::Connection::open(file.string());
  auto blocker = db::Connection::open(file.string());
  ASSERT_TRUE(applier && editor && blocker);
  ASSERT_TRUE(blocker->execute_script(
      "INSERT INTO exercises (id, name, category, catalog_id, is_custom, created_at) VALUES (50, 'Bench Press', "
      "'chest', 'orlix:bench-press', 0, '2026-01-01T00:00:00Z');"
      "INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) VALUES (9, 1, "
      "'auth:https://clerk.example:user_1', 'strength', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"));

  // The other connection's write lock keeps the apply waiting inside its lock, before its transaction.
  auto held = db::Transaction::begin(*blocker);
  ASSERT_TRUE(held);
  WorkoutDocument doc = workout_document();
  doc.sets.pop_back();
  std::optional<DomainResult<void>> applied;
  std::thread apply_thread([&] {
    applied.emplace(apply_remote_document(std::nullopt, std::nullopt, doc, *applier, kScope,
                                          header_for(SyncObjectKind::Workout, kWorkoutId), digest("w"), kUser,
                                          std::nullopt, PersonalRecords::Leave));
  });
  // A successful try_lock means the apply has not taken the lock yet, so it goes back and the loop
  // tries again. A refusal shows that the apply holds it; without this wait the edit could start
  // first and the order under test would not occur.
  while (fitness::pr_repo::PR_MUTATION_LOCK.try_lock()) {
    fitness::pr_repo::PR_MUTATION_LOCK.unlock();
    std::this_thread::yield();
  }
  std::optional<workouts::WorkoutResult<fitness::InsertedWorkoutSets>> added;
  std::thread edit_thread([&] {
    fitness::NewWorkoutSet set;
    set.session_id = 9;
    set.exercise_id = 50;
    set.set_number = 1;
    set.reps = 5;
    set.weight_kg = 80;
    added.emplace(fitness::insert_workout_sets(*editor, {set}, kScope, kUser, 9, time::system_clock()));
  });
  ASSERT_TRUE(held->commit());
  apply_thread.join();
  edit_thread.join();
  ASSERT_TRUE(*applied) << applied->error().to_string();
  ASSERT_TRUE(*added);
  auto sets = db::query_first_row(*blocker, "SELECT COUNT(*) AS v FROM workout_sets", {});
  ASSERT_TRUE(sets && *sets);
  // One set from the applied document, which had one removed above, and one from the edit: 1 + 1 =
  // 2. A count of 1 would mean that one writer's change was lost.
  EXPECT_EQ(*db::read_field<std::int64_t>(**sets, {}, "v"), 2);
}

}  // namespace
}  // namespace orlix::sync::domain
