// The shared set writers on the application's migrated database: the session check, the insertion
// transaction and the sport refresh.
#include "workouts/workout_set_writes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fitness_app_test.h"
#include "orlix/db/transaction.h"

namespace orlix::fitness {
namespace {

// Together with the user id 1 passed beside it, this names the caller; a session has to match both
// to be found.
constexpr std::string_view kOwner = "local:default";

// Every set gets number 1, so sets inserted together differ by weight, reps and id but not by
// their number. A measure left out stays empty, which is not the same as zero.
NewWorkoutSet new_set(std::int64_t session_id, std::int64_t exercise_id, std::optional<float> weight_kg = std::nullopt,
                      std::optional<std::int32_t> reps = std::nullopt) {
  return NewWorkoutSet{.session_id = session_id, .exercise_id = exercise_id, .set_number = 1, .reps = reps,
                       .weight_kg = weight_kg};
}

class WorkoutSetWritesTest : public orlix::testing::FitnessAppTest {
 protected:
  void SetUp() override { put_fitness_rows(); }

  // Turns the result into one text, "ok" or the error, so that a test can compare it directly. The
  // session id is passed apart from the one inside each set, and callers here keep the two equal.
  std::string insert(std::vector<NewWorkoutSet> sets, std::int64_t session_id = 1) {
    auto stored = insert_workout_sets(conn(), std::move(sets), kOwner, 1, session_id, app.clock);
    if (!stored) return stored.error().text();
    // Reached on success only: after a failed insert last_ still holds the sets of an earlier
    // call, or nothing.
    last_ = std::move(*stored);
    return "ok";
  }

  InsertedWorkoutSets last_;
};

TEST_F(WorkoutSetWritesTest, StoresTheSetsInInputOrderWithTheirRecords) {
  ASSERT_EQ(insert({new_set(1, 1001, 60, 5), new_set(1, 1001, 80, 5), new_set(1, 1001, 70, 5)}), "ok");
  ASSERT_EQ(last_.sets.size(), 3u);
  // The inner query sorts the ids, so this text equals the returned ids only if the sets were
  // stored in the order they were given.
  EXPECT_EQ(text("SELECT group_concat(id) FROM (SELECT id FROM workout_sets ORDER BY id)"),
            fmt::format("{},{},{}", last_.sets[0].id, last_.sets[1].id, last_.sets[2].id));
  EXPECT_EQ(last_.sets[0].weight_kg, 60.0F);
  EXPECT_EQ(last_.sets[1].weight_kg, 80.0F);
  EXPECT_EQ(last_.sets[2].weight_kg, 70.0F);
  EXPECT_TRUE(last_.sets[1].is_pr) << "the heavier second set holds the weight record";
  // 70 kg for 5 reps comes after 80 kg for 5 reps in the same list, so each set is judged against
  // those before it in the call as well.
  EXPECT_FALSE(last_.sets[2].is_pr);
  EXPECT_EQ(last_.sets[0].created_at, app.clock.now());
  // The session comes back as refreshed: its chest exercise makes it a strength workout.
  EXPECT_EQ(last_.session.id, 1);
  EXPECT_EQ(last_.session.sport_type, SportType::Strength);
  EXPECT_EQ(text("SELECT sport_type FROM workout_sessions WHERE id = 1"), "strength");
  EXPECT_NE(text("SELECT COUNT(*) FROM personal_records"), "0");
}

TEST_F(WorkoutSetWritesTest, AFailedInsertLeavesNothing) {
  // The trigger lets two sets in and refuses the third, so the failure comes when earlier rows of
  // the same call have already been written.
  exec("CREATE TRIGGER refuse_third BEFORE INSERT ON workout_sets"
       " WHEN (SELECT COUNT(*) FROM workout_sets WHERE session_id = NEW.session_id) >= 2"
       " BEGIN SELECT RAISE(ABORT, 'third set refused'); END;");
  const std::string failure = insert({new_set(1, 1001, 60, 5), new_set(1, 1001, 80, 5), new_set(1, 1001, 70, 5)});
  EXPECT_TRUE(failure.starts_with("Database error: ")) << failure;
  // SQLite's own message is carried through in the error text, behind the general prefix.
  EXPECT_NE(failure.find("third set refused"), std::string::npos) << failure;
  // Zero, not two: the two sets that were accepted are rolled back with the third, and so are
  // their records.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records"), "0");
  EXPECT_EQ(text("SELECT sport_type FROM workout_sessions WHERE id = 1"), "mixed");
}

TEST_F(WorkoutSetWritesTest, RefusesEndedAndForeignSessionsAndEmptyLists) {
  EXPECT_EQ(insert({new_set(2, 1001)}, 2), "Session already ended");
  struct Case {
    std::string_view name;
    std::int64_t session_id;
  };
  // The first three names tell why a session is out of reach, and a row without an owner key
  // counts as foreign too. The reply does not tell these cases apart.
  for (const Case c : {Case{"missing", 999}, Case{"another_user", 3}, Case{"another_owner_key", 4},
                       Case{"no_owner_key", 5}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(insert({new_set(c.session_id, 1001)}, c.session_id), "Workout session not found");
    // The check on its own must give the same answer as the insertion.
    auto checked = session_or_error(conn(), kOwner, 1, c.session_id);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().text(), "Workout session not found");
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "0");

  // An empty list is answered before anything is opened: a transaction already open on the connection
  // would make a second one fail.
  auto tx = db::Transaction::begin(conn());
  ASSERT_TRUE(tx.has_value());
  EXPECT_EQ(insert({}), "At least one workout set is required");
  // This variant works inside the transaction already open on the connection, and its success
  // shows that the refused empty list left that transaction usable.
  auto session = session_in_txn_or_error(conn(), kOwner, 1, 1);
  ASSERT_TRUE(session.has_value()) << session.error().text();
  EXPECT_EQ(session->id, 1);
}

TEST_F(WorkoutSetWritesTest, RefreshDerivesTheSportOfOpenSessions) {
  // Adds exercises in the categories that the cases below need besides those of the ordinary rows.
  exec(R"sql(
    INSERT INTO exercises (id, name, category, created_at) VALUES
      (2001, 'Zzyx snatch', 'olympic', '2024-01-01T00:00:00+00:00'),
      (2002, 'Zzyx plank', 'core', '2024-01-01T00:00:00+00:00'),
      (2003, 'Zzyx swim', 'swimming', '2024-01-01T00:00:00+00:00'),
      (2004, 'Zzyx bike', 'cycling', '2024-01-01T00:00:00+00:00'),
      (2005, 'Zzyx wall ball', 'hyrox', '2024-01-01T00:00:00+00:00');
  )sql");
  struct Case {
    std::string_view name;
    std::optional<std::string> session_name;
    std::vector<std::int64_t> exercises;
    std::string_view sport;
    bool ended = false;
  };
  // A sport found in the session's name comes before the exercises; "Tuesday" names none, so the
  // exercises decide. One hyrox exercise is enough whatever else is there. Running with swimming
  // gives triathlon, but running and cycling with a chest exercise gives mixed, as does rowing
  // alone.
  const Case cases[] = {
      {"name_wins", "Morning run", {1001, 1002}, "running"},
      {"chest_and_legs", std::nullopt, {1001, 1002}, "strength"},
      {"chest_and_running", std::nullopt, {1001, 1003}, "mixed"},
      {"olympic_and_core", std::nullopt, {2001, 2002}, "weightlifting"},
      {"running_and_swimming", std::nullopt, {1003, 2003}, "triathlon"},
      {"running_cycling_chest", std::nullopt, {1003, 2004, 1001}, "mixed"},
      {"hyrox_among_others", std::nullopt, {1001, 2005, 1003}, "hyrox"},
      {"only_rowing", std::nullopt, {1006}, "mixed"},
      {"name_without_a_sport", "Tuesday", {1001, 1002}, "strength"},
      {"ended_session_unchanged", std::nullopt, {1001, 1002}, "yoga", true},
  };
  std::int64_t session_id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++session_id;
    // Each session starts as yoga, which no open case expects, so a refresh that changed nothing
    // would show. For the ended session yoga is the expected result. The name is quoted by hand,
    // which works as long as no case has an apostrophe in it.
    exec(fmt::format("INSERT INTO workout_sessions (id, user_id, owner_key, name, sport_type, started_at, created_at,"
                     " ended_at) VALUES ({}, 1, 'local:default', {}, 'yoga', '2025-03-01T08:00:00+00:00',"
                     " '2025-03-01T08:00:00+00:00', {})",
                     session_id, c.session_name ? "'" + *c.session_name + "'" : "NULL",
                     c.ended ? "'2025-03-01T09:00:00+00:00'" : "NULL"));
    for (std::int64_t exercise : c.exercises) {
      exec(fmt::format("INSERT INTO workout_sets (session_id, exercise_id, set_number, created_at)"
                       " VALUES ({}, {}, 1, '2025-03-01T08:10:00+00:00')",
                       session_id, exercise));
    }
    // The refresh runs in the caller's transaction and leaves the commit to it. The transaction
    // object ends with each pass, so the next pass can begin its own.
    auto tx = db::Transaction::begin(conn());
    ASSERT_TRUE(tx.has_value());
    auto refreshed = refresh_session_sport_in_txn(conn(), kOwner, 1, session_id);
    ASSERT_TRUE(refreshed.has_value()) << refreshed.error().text();
    EXPECT_EQ(db::enum_text(refreshed->sport_type), c.sport);
    ASSERT_TRUE(tx->commit().has_value());
    // The returned session was checked before the commit; this checks that the same sport reached
    // the table.
    EXPECT_EQ(text(fmt::format("SELECT sport_type FROM workout_sessions WHERE id = {}", session_id)), c.sport);
  }
  auto tx = db::Transaction::begin(conn());
  ASSERT_TRUE(tx.has_value());
  // Session 4 carries another owner key, so the refresh does its own ownership check and does not
  // rely on the caller for it.
  auto foreign = refresh_session_sport_in_txn(conn(), kOwner, 1, 4);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().text(), "Workout session not found");
}

}  // namespace
}  // namespace orlix::fitness
