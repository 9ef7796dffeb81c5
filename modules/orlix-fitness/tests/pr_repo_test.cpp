// Personal records rebuilt from workout histories on a migrated database.
#include "orlix/fitness/repository/pr_repo.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "fitness_rows.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/transaction.h"

namespace orlix::fitness {
namespace {

using db::testing::exec;
using db::testing::migrated_memory;
using testing::at;
using testing::put;

// One set of a history: its own session, started a day after the previous set's unless dated.
struct HistorySet {
  // An absent optional is a column left unset, which differs from zero: the no_load_counts_reps
  // case stores an explicit load of 0. Designated initialisers must name these fields in
  // declaration order, so moving one breaks the tables below.
  std::optional<float> weight_kg;
  std::optional<std::int32_t> reps;
  std::optional<float> distance_meters;
  std::optional<std::int32_t> duration_seconds;
  bool is_warmup = false;
  bool is_failed = false;
};

// The shortest text that reads back as the same 32-bit float: 116.66666, 100.
std::string f32(float v) { return fmt::format("{}", v); }

// "set:kind=value" ("-" for no set) plus "<previous" and "+improvement%" when present, for each record in id order.
std::string records_of(db::Connection& conn) {
  // Id order makes the expected texts sensitive to the order in which records were inserted, not
  // just to their values.
  auto rows = db::query_rows(conn, "SELECT * FROM personal_records ORDER BY id", {});
  EXPECT_TRUE(rows.has_value());
  std::string out;
  for (const auto& row : *rows) {
    auto r = personal_record::kMapping.read(row);
    // The streamed message is evaluated only when the check fails, so error() is never read from a
    // row that was mapped well.
    EXPECT_TRUE(r.has_value()) << r.error().to_string();
    if (!r) continue;
    if (!out.empty()) out += " ";
    // For example, a record of set 2 at 110 kg that beat 100 kg reads "2:weight=110<100+10%",
    // while a first record has no previous value and stops after "2:weight=110".
    out += (r->set_id ? std::to_string(*r->set_id) : "-") + ":" + std::string(db::enum_text(r->record_type)) + "=" + f32(r->value);
    if (r->previous_value) out += "<" + f32(*r->previous_value);
    if (r->improvement_percent) out += "+" + f32(*r->improvement_percent) + "%";
  }
  return out;
}

std::string flagged_sets(db::Connection& conn) {
  // The aggregate yields exactly one row even when no set is flagged. Its value is then NULL,
  // which is returned as an empty text. The inner query sorts the ids before they are joined.
  auto rows = db::query_rows(conn, "SELECT group_concat(id) FROM (SELECT id FROM workout_sets WHERE is_pr = 1 ORDER BY id)", {});
  EXPECT_TRUE(rows.has_value());
  const auto& v = rows->at(0).values().at(0);
  return v.is_null() ? "" : v.as_text();
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own connection
// and clock and no test sees another's rows.
class PersonalRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptying the table leaves ids 1 to 3 to the exercises below and keeps id 99 absent, which
    // missing_exercise_counts_as_other depends on. The three categories matter: the expected
    // records differ by category for the same kind of set.
    exec(conn_, "DELETE FROM exercises");
    testing::put_exercise(conn_, 1, "Back Squat", ExerciseCategory::Legs);
    testing::put_exercise(conn_, 2, "Easy Run", ExerciseCategory::Running);
    testing::put_exercise(conn_, 3, "Fran", ExerciseCategory::Crossfit);
  }

  // Stores the sets of `history` for `exercise_id`, set ids from `first_id`, one undated session per set,
  // each a day after the last.
  void store(std::int64_t exercise_id, const std::vector<HistorySet>& history, std::int64_t first_id = 1) {
    // One number serves as set id, session id and day of February 2024, so id 3 starts on
    // "2024-02-03". Ids must therefore stay within 1 to 29, and a second call in the same test
    // needs a `first_id` beyond those already used.
    std::int64_t id = first_id;
    for (const HistorySet& h : history) {
      const std::string day = "2024-02-" + std::string(id < 10 ? "0" : "") + std::to_string(id);
      put(conn_, workout_session::kMapping, testing::session(id, day + "T10:00:00Z"));
      auto s = testing::set(id, id, exercise_id, day + "T10:05:00Z");
      s.weight_kg = h.weight_kg;
      s.reps = h.reps;
      s.distance_meters = h.distance_meters;
      s.duration_seconds = h.duration_seconds;
      s.is_warmup = h.is_warmup;
      s.is_failed = h.is_failed;
      put(conn_, workout_set::kMapping, s);
      ++id;
    }
  }

  // Runs for user 1 with no exercise scope, which means all exercises; an empty span would instead
  // mean none. The result holds the number of sets flagged, not the number of records written.
  FitnessResult<std::uint32_t> rebuild(std::optional<std::string_view> owner = "acct-a") {
    return pr_repo::recalculate_records(conn_, 1, owner, std::nullopt, clock_);
  }

  // Stands still unless a test moves it, so a record's created_at can be compared exactly with
  // now().
  time::testing::ManualClock clock_{at("2024-07-01T00:00:00Z")};
  db::Connection conn_ = migrated_memory();
};

// `records` is in the format of records_of and `flagged` in that of flagged_sets. Set ids in both
// count from 1 in the order of `history`, because the case is stored with the default first id.
struct HistoryCase {
  std::string_view name;
  std::int64_t exercise_id;
  std::vector<HistorySet> history;
  std::string_view records;
  std::string_view flagged;
};

// A set must beat the best so far: the second 110 kg equals it and adds nothing. Improvement is
// relative to the previous value and positive also where lower is better: 600 s to 540 s is 60 /
// 600 = 10%. Pace is seconds per kilometre, so 5000 m in 1500 s gives 1500 / 5 = 300, and 400 m in
// 80 s gives 80 / 0.4 = 200. A set may earn two records, yet its id appears once in the flagged
// list. A time without distance counts for the Crossfit exercise but not for the running or the
// missing one.
const HistoryCase kHistories[] = {
    {"heavier_load_improves_by_ten_percent", 2, {{.weight_kg = 100}, {.weight_kg = 110}, {.weight_kg = 110}},
     "1:weight=100 2:weight=110<100+10%", "1,2"},
    // (5 / 30 + 1) × 100 in 32-bit floats is the float 116.666664..., 116.66666 to five decimals.
    {"five_reps_estimate_one_rep_max", 1, {{.weight_kg = 100, .reps = 5}}, "1:weight=100 1:1rm=116.666664", "1"},
    {"twelve_reps_give_no_estimate", 1, {{.weight_kg = 100, .reps = 12}}, "1:weight=100", "1"},
    {"running_exercise_gives_no_estimate", 2, {{.weight_kg = 100, .reps = 5}}, "1:weight=100", "1"},
    {"no_load_counts_reps", 1, {{.weight_kg = 0, .reps = 15}}, "1:reps=15", "1"},
    {"faster_run_improves_pace_only", 2,
     {{.distance_meters = 5000, .duration_seconds = 1500}, {.distance_meters = 5000, .duration_seconds = 1450}},
     "1:longest_distance=5000 1:best_pace=300 2:best_pace=290<300+3.3333335%", "1,2"},
    {"timed_crossfit_lower_is_better", 3,
     {{.duration_seconds = 600}, {.duration_seconds = 540}, {.duration_seconds = 600}},
     "1:fastest_time=600 2:fastest_time=540<600+10%", "1,2"},
    {"timed_running_without_distance_is_no_record", 2, {{.duration_seconds = 600}}, "", ""},
    {"warmup_and_failed_sets_never_count", 1,
     {{.weight_kg = 80, .reps = 12}, {.weight_kg = 200, .reps = 12, .is_warmup = true},
      {.weight_kg = 210, .reps = 12, .is_failed = true}},
     "1:weight=80", "1"},
    {"missing_exercise_counts_as_other", 99,
     {{.weight_kg = 100, .reps = 5}, {.distance_meters = 400, .duration_seconds = 80}, {.duration_seconds = 600}},
     "1:weight=100 2:longest_distance=400 2:best_pace=200", "1,2"},
};

// Joins the stored exercises and helpers of the fixture with the parameter access that TEST_P
// needs.
class PersonalRecordHistory : public PersonalRecordsTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(PersonalRecordHistory, HoldsTheSuccessiveBests) {
  store(GetParam().exercise_id, GetParam().history);
  // With every set flagged beforehand, an expected "1,2" for three sets also proves that the
  // rebuild took the flag off set 3.
  exec(conn_, "UPDATE workout_sets SET is_pr = 1");  // stale flags are cleared
  auto marked = rebuild();
  ASSERT_TRUE(marked.has_value()) << marked.error().to_string();
  EXPECT_EQ(records_of(conn_), GetParam().records);
  EXPECT_EQ(flagged_sets(conn_), GetParam().flagged);
  const std::string flagged(GetParam().flagged);
  // One more than the number of commas: "1,2" has one comma and so two sets. The empty text needs
  // its own branch, since the sum would give 1 for it.
  EXPECT_EQ(*marked, flagged.empty() ? 0U : static_cast<std::uint32_t>(std::count(flagged.begin(), flagged.end(), ',') + 1));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Histories, PersonalRecordHistory, ::testing::ValuesIn(kHistories),
                         [](const auto& info) { return std::string(info.param.name); });

// Session 1 carries the earlier calendar date, 5 January, but session 2 has no workout_date and is
// taken first. Hence 100 kg is the first record and 120 kg improves it by 20 / 100 = 20%. In plain
// date order 120 kg would come first and 100 kg would be no record.
TEST_F(PersonalRecordsTest, UndatedSessionsComeFirstAndDatedRecordsAreAtNoon) {
  auto dated = testing::session(1, "2024-06-10T18:00:00Z");
  dated.workout_date = std::chrono::year{2024} / 1 / 5;
  put(conn_, workout_session::kMapping, dated);
  put(conn_, workout_session::kMapping, testing::session(2, "2024-06-01T07:30:00.250Z"));
  auto heavy = testing::set(1, 1, 1, "2024-06-10T18:05:00Z");
  heavy.weight_kg = 120;
  auto light = testing::set(2, 2, 1, "2024-06-01T07:35:00Z");
  light.weight_kg = 100;
  put(conn_, workout_set::kMapping, heavy);
  put(conn_, workout_set::kMapping, light);
  ASSERT_TRUE(rebuild().has_value());
  EXPECT_EQ(records_of(conn_), "2:weight=100 1:weight=120<100+20%");
  auto recent = pr_repo::list_recent(conn_, 1, "acct-a", 10);
  ASSERT_TRUE(recent.has_value());
  ASSERT_EQ(recent->size(), 2U);
  // An undated session gives its own start time, fraction included, not the 07:35 of the set.
  EXPECT_EQ((*recent)[0].achieved_at, at("2024-06-01T07:30:00.250Z"));
  // A dated session gives noon UTC of its workout_date; the June start time plays no part.
  EXPECT_EQ((*recent)[1].achieved_at, at("2024-01-05T12:00:00Z"));
  EXPECT_EQ((*recent)[1].created_at, clock_.now());
}

TEST_F(PersonalRecordsTest, ScopedRebuildLeavesOtherExercisesAlone) {
  store(1, {{.weight_kg = 100}}, 1);
  store(2, {{.weight_kg = 50}}, 2);
  store(3, {{.weight_kg = 70}}, 3);
  ASSERT_TRUE(rebuild().has_value());
  // Each edit reveals a different outcome. A rebuild of exercise 2 would bring back 50 and one of
  // exercise 1 would give 105, so 1 and 100 in the expected text show that both were left alone,
  // while exercise 3 must move from 70 to 75.
  exec(conn_, "UPDATE personal_records SET value = 1.0 WHERE exercise_id = 2;"
              "UPDATE workout_sets SET weight_kg = 105.0 WHERE id = 1;"
              "UPDATE workout_sets SET weight_kg = 75.0 WHERE id = 3;");
  const std::vector<std::int64_t> ids = {7, 3, 7, 0};  // 7 has no sets, 0 is no exercise
  auto marked = pr_repo::recalculate_for_exercises(conn_, 1, "acct-a", ids, clock_);
  ASSERT_TRUE(marked.has_value());
  // Only set 3 is flagged within the scope; the flag still standing on set 1 is not counted.
  EXPECT_EQ(*marked, 1U);
  EXPECT_EQ(records_of(conn_), "1:weight=100 2:weight=1 3:weight=75");

  // With no positive id left, the call must do nothing rather than fall back to all exercises,
  // which would also rewrite exercises 1 and 2.
  const std::vector<std::int64_t> nothing = {0, -4};
  auto none = pr_repo::recalculate_for_exercises(conn_, 1, "acct-a", nothing, clock_);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, 0U);
  auto empty = pr_repo::recalculate_records(conn_, 1, "acct-a", std::span<const std::int64_t>(), clock_);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, 0U);
  EXPECT_EQ(records_of(conn_), "1:weight=100 2:weight=1 3:weight=75");
}

TEST_F(PersonalRecordsTest, AccountWithoutSetsLosesItsRecords) {
  // Neither row names a set, hence the "-" in the expected text. With no workout sets stored, the
  // rebuild has nothing to insert but must still delete what acct-a held.
  exec(conn_, "INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, achieved_at, created_at)"
              " VALUES (1, 'acct-a', 1, 'weight', 90.0, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00'),"
              "        (1, 'acct-b', 1, 'weight', 95.0, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
  auto marked = rebuild();
  ASSERT_TRUE(marked.has_value());
  EXPECT_EQ(*marked, 0U);
  EXPECT_EQ(records_of(conn_), "-:weight=95");  // another owner key's record stays
}

TEST_F(PersonalRecordsTest, RecentRecordsLatestFirstAcrossOwnerKeysWhenNoneIsGiven) {
  // Rows 2 and 3 share an achieved_at, and row 3 was created a day later. Row 4 is the newest of
  // all but belongs to user 2, so it must not show up even when no owner key is given.
  exec(conn_, R"sql(
    INSERT INTO personal_records (id, user_id, owner_key, exercise_id, record_type, value, set_id, achieved_at, created_at)
    VALUES (1, 1, 'acct-a', 1, 'weight', 1.0, 1, '2024-03-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00'),
           (2, 1, 'acct-b', 1, 'weight', 2.0, 2, '2024-05-01T00:00:00+00:00', '2024-05-01T00:00:00+00:00'),
           (3, 1, 'acct-a', 1, 'weight', 3.0, 3, '2024-05-01T00:00:00+00:00', '2024-05-02T00:00:00+00:00'),
           (4, 2, 'acct-a', 1, 'weight', 4.0, 4, '2024-09-01T00:00:00+00:00', '2024-09-01T00:00:00+00:00');
  )sql");
  auto all = pr_repo::list_recent(conn_, 1, std::nullopt, 10);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(testing::ids_of(*all), "3,2,1");
  // A limit of 1 leaves the later of acct-a's two records, 3 rather than 1.
  auto owned = pr_repo::list_recent(conn_, 1, "acct-a", 1);
  ASSERT_TRUE(owned.has_value());
  EXPECT_EQ(testing::ids_of(*owned), "3");
}

TEST_F(PersonalRecordsTest, BestRecordIsTheLowestTimeAndTheHighestLoadOfTheAccount) {
  // The best rows are neither the first nor, for times, the last: 540 lies between 600 and 700.
  // The 100 s of acct-b and the 500 kg of user 2 would win if the owner key or the user were
  // ignored.
  exec(conn_, R"sql(
    INSERT INTO personal_records (id, user_id, owner_key, exercise_id, record_type, value, achieved_at, created_at)
    VALUES (1, 1, 'acct-a', 3, 'fastest_time', 600.0, '2024-03-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00'),
           (2, 1, 'acct-a', 3, 'fastest_time', 540.0, '2024-03-02T00:00:00+00:00', '2024-03-02T00:00:00+00:00'),
           (3, 1, 'acct-a', 3, 'fastest_time', 700.0, '2024-03-03T00:00:00+00:00', '2024-03-03T00:00:00+00:00'),
           (4, 1, 'acct-b', 3, 'fastest_time', 100.0, '2024-03-04T00:00:00+00:00', '2024-03-04T00:00:00+00:00'),
           (5, 1, 'acct-a', 1, 'weight', 100.0, '2024-03-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00'),
           (6, 1, 'acct-a', 1, 'weight', 120.0, '2024-03-02T00:00:00+00:00', '2024-03-02T00:00:00+00:00'),
           (7, 2, 'acct-a', 1, 'weight', 500.0, '2024-03-02T00:00:00+00:00', '2024-03-02T00:00:00+00:00');
  )sql");
  EXPECT_EQ(testing::outcome(pr_repo::best_record(conn_, 1, "acct-a", 3, RecordType::FastestTime)), "2");
  EXPECT_EQ(testing::outcome(pr_repo::best_record(conn_, 1, "acct-a", 1, RecordType::Weight)), "6");
  // Having no record of the requested type is a normal outcome, not an error; the same goes for
  // the unknown owner key below.
  EXPECT_EQ(testing::outcome(pr_repo::best_record(conn_, 1, "acct-a", 1, RecordType::Reps)), "none");
  EXPECT_EQ(testing::outcome(pr_repo::best_record(conn_, 1, "acct-c", 3, RecordType::FastestTime)), "none");
}

TEST_F(PersonalRecordsTest, FailedRebuildRolledBackKeepsRecordsAndFlags) {
  store(1, {{.weight_kg = 100}, {.weight_kg = 110}});
  ASSERT_TRUE(rebuild().has_value());
  // Raising set 2 to 2000 kg makes the next rebuild insert a value the trigger refuses.
  // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so whatever
  // the rebuild changed earlier is undone by the rollback alone.
  exec(conn_, "UPDATE workout_sets SET weight_kg = 2000.0 WHERE id = 2;"
              "CREATE TEMP TRIGGER refuse_heavy BEFORE INSERT ON personal_records WHEN NEW.value > 1000"
              " BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
  const std::string before = records_of(conn_);
  {
    // Never committed, so leaving the block ends it with a rollback. The checks on records and
    // flags have to come after that brace.
    auto tx = db::Transaction::begin(conn_);
    ASSERT_TRUE(tx.has_value());
    auto failed = rebuild();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), FitnessError::Kind::Database);
    EXPECT_NE(failed.error().to_string().find("refused by test"), std::string::npos) << failed.error().to_string();
  }  // rolled back
  EXPECT_EQ(records_of(conn_), before);
  // Pins the text itself, so that the comparison above cannot pass on two empty strings.
  EXPECT_EQ(before, "1:weight=100 2:weight=110<100+10%");
  EXPECT_EQ(flagged_sets(conn_), "1,2");
}

}  // namespace
}  // namespace orlix::fitness
