// The workout repository on a migrated database holding sessions of two accounts, of another user and of no
// owner key.
#include "orlix/fitness/repository/workout_repo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fitness_rows.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/db/bound_query.h"

namespace orlix::fitness {
namespace {

using namespace std::chrono_literals;
using db::testing::exec;
using db::testing::migrated_memory;
using testing::at;
using testing::outcome;
using testing::put;
using testing::session;
using testing::set;

constexpr std::string_view kOwner = "acct-a";

// Sessions of user 1 and "acct-a" unless said otherwise:
//   1  dated 2024-05-01, started 05-03 10:00, ended, note 50, sets 11 (set 2, created first) and 12 (set 1)
//   2  undated, started 05-02 08:00:00.250, ended, note 50, set 21
//   3  dated 2024-05-01, started 05-01 07:00, ended, set 31
//   4  undated, open, started 05-04 09:00, running, no sets
//   5  undated, open, started 05-04 08:00:00.500, no sets
//   6  account "acct-b", open, note 50, set 61;  7  NULL owner key, open, note 50;  8  user 2, open
class WorkoutRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The schema keeps one session per user and note; the queries must still scope and remove every session
    // they meet (several accounts' sessions of one note, rows from before that index), so the fixture lifts it.
    exec(conn_, "DROP INDEX uq_workout_sessions_user_note");
    // The sets, the added set and the personal records below all name exercise 1, so it goes in
    // before them.
    testing::put_exercise(conn_, 1, "Squat", ExerciseCategory::Legs);
    // Session 1 started on 05-03 but is dated 05-01. The gap shows whether a query goes by the
    // date or by the start.
    auto s1 = session(1, "2024-05-03T10:00:00Z");
    s1.workout_date = std::chrono::year{2024} / 5 / 1;
    s1.ended_at = at("2024-05-03T11:00:00Z");
    s1.note_id = 50;
    // The quarter second lets the window cases put a bound exactly on this start, or one
    // millisecond past it.
    auto s2 = session(2, "2024-05-02T08:00:00.250Z");
    s2.ended_at = at("2024-05-02T09:00:00Z");
    s2.note_id = 50;
    // Shares its date with session 1 but started earlier, so the order of these two shows how a
    // query breaks a tie on the day: 1 before 3 in list_sessions, 3 before 1 in
    // list_sessions_in_window.
    auto s3 = session(3, "2024-05-01T07:00:00Z");
    s3.workout_date = std::chrono::year{2024} / 5 / 1;
    s3.ended_at = at("2024-05-01T08:00:00Z");
    auto s4 = session(4, "2024-05-04T09:00:00Z");
    s4.sport_type = SportType::Running;
    auto s5 = session(5, "2024-05-04T08:00:00.500Z");
    // Sessions 6 to 8 start in June, later than every session of user 1 and "acct-a". A
    // latest-first query that lost its user or owner condition would therefore pick one of them
    // and fail its case.
    auto s6 = session(6, "2024-06-01T08:00:00Z");
    s6.owner_key = "acct-b";
    s6.note_id = 50;
    auto s7 = session(7, "2024-06-02T08:00:00Z");
    s7.owner_key.reset();
    s7.note_id = 50;
    auto s8 = session(8, "2024-06-03T08:00:00Z");
    s8.user_id = 2;
    // Sessions go in before the sets, which refer to them by id.
    for (const auto& s : {s1, s2, s3, s4, s5, s6, s7, s8}) put(conn_, workout_session::kMapping, s);

    // Set 11 is created one second before set 12 but carries the higher number. Creation order
    // gives 11,12 and number order gives 12,11, so the two listings cannot be confused.
    auto set11 = set(11, 1, 1, "2024-05-03T10:00:01Z");
    set11.set_number = 2;
    auto set12 = set(12, 1, 1, "2024-05-03T10:00:02Z");
    set12.set_number = 1;
    for (const auto& s : {set11, set12, set(21, 2, 1, "2024-05-02T08:10:00Z"), set(31, 3, 1, "2024-05-01T07:10:00Z"),
                          set(61, 6, 1, "2024-06-01T08:10:00Z")}) {
      put(conn_, workout_set::kMapping, s);
    }
  }

  // GoogleTest builds a new fixture object for each test, so rows that one test changes or deletes
  // are back for the next.
  db::Connection conn_ = migrated_memory();
};

// Builds both halves of a window: the instants are matched against the start of undated sessions,
// the dates against the workout_date of dated ones. The cases below set the halves apart on
// purpose to show which one decides.
WorkoutWindow window(std::string_view start_utc, std::string_view end_utc, time::Date start_date, time::Date end_date) {
  return {at(start_utc), at(end_utc), start_date, end_date};
}

// One query and its answer as text, so that single rows, lists and failures fit one table. Ids are
// joined by commas, "none" stands for a row that was not found, an empty text for an empty list,
// "ok" for success, and a failure shows its message.
struct QueryCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  std::string_view name;
  std::function<std::string(db::Connection&)> run;
  std::string_view expect;
};

// Mixes sessions of both accounts, so the same list must give sets 12,11,21 to "acct-a" and only
// 61 to "acct-b".
const std::vector<std::int64_t> kSessions126 = {1, 2, 6};
// One set of each account and an id that does not exist. The unknown id is left out of the answer
// and does not fail the call.
const std::vector<std::int64_t> kSetIds = {12, 61, 999};
// A year and month; dividing it by a day gives a full date, so kMay / 2 is 2024-05-02.
constexpr auto kMay = std::chrono::year{2024} / 5;

// The expected ids follow from the fixture's rows. For list_sessions, "1,3,4,5,2" puts the dated
// sessions first (both on 05-01, 1 with the later start), then the undated ones from the latest
// start: 4 at 05-04 09:00, 5 at 05-04 08:00:00.500, 2 on 05-02. A changed fixture row can
// therefore shift several answers at once.
const QueryCase kQueryCases[] = {
    {"find_set_missing_is_none", [](auto& c) { return outcome(workout_repo::find_set(c, 999)); }, "none"},
    {"find_set_sees_other_owners", [](auto& c) { return outcome(workout_repo::find_set(c, 61)); }, "61"},
    {"get_session_sees_other_owners", [](auto& c) { return outcome(workout_repo::get_session(c, 6)); }, "6"},
    {"get_session_missing_is_none", [](auto& c) { return outcome(workout_repo::get_session(c, 999)); }, "none"},
    {"sets_in_created_order_not_set_number", [](auto& c) { return outcome(workout_repo::list_sets(c, 1)); }, "11,12"},
    {"session_without_sets_lists_none", [](auto& c) { return outcome(workout_repo::list_sets(c, 4)); }, ""},
    {"sets_by_ids_any_owner", [](auto& c) { return outcome(workout_repo::list_sets_by_ids(c, kSetIds)); }, "12,61"},
    {"sets_by_no_ids", [](auto& c) { return outcome(workout_repo::list_sets_by_ids(c, {})); }, ""},
    {"sessions_dated_first_then_latest_start",
     [](auto& c) { return outcome(workout_repo::list_sessions(c, 1, kOwner, 10)); }, "1,3,4,5,2"},
    {"sessions_limited", [](auto& c) { return outcome(workout_repo::list_sessions(c, 1, kOwner, 2)); }, "1,3"},
    {"sessions_of_other_account", [](auto& c) { return outcome(workout_repo::list_sessions(c, 1, "acct-b", 10)); },
     "6"},
    {"sessions_of_other_user", [](auto& c) { return outcome(workout_repo::list_sessions(c, 2, kOwner, 10)); }, "8"},
    {"active_is_latest_open", [](auto& c) { return outcome(workout_repo::get_active_session(c, 1, kOwner)); }, "4"},
    {"active_never_matches_null_owner",
     [](auto& c) { return outcome(workout_repo::get_active_session(c, 1, "")); }, "none"},
    {"note_session_latest_start",
     [](auto& c) { return outcome(workout_repo::get_session_by_note(c, 1, kOwner, 50)); }, "1"},
    {"note_session_of_other_account",
     [](auto& c) { return outcome(workout_repo::get_session_by_note(c, 1, "acct-b", 50)); }, "6"},
    {"note_session_none_for_unknown_note",
     [](auto& c) { return outcome(workout_repo::get_session_by_note(c, 1, kOwner, 51)); }, "none"},
    {"window_none_latest_effective_day",
     [](auto& c) { return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {}, false)); }, "4"},
    {"window_none_requiring_sets_skips_empty_sessions",
     [](auto& c) { return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {}, true)); }, "2"},
    {"window_by_sport",
     [](auto& c) {
       // Only the sport is set; the window stays absent, so no date limits the search.
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.sport_type = SportType::Running}, false));
     },
     "4"},
    {"window_by_sport_requiring_sets",
     [](auto& c) {
       // Session 4 matches the sport but has no sets. The two conditions add up, so the answer is
       // none, with no fallback to a session of another sport.
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.sport_type = SportType::Running}, true));
     },
     "none"},
    // Session 1 started inside these instants but is filed under 2024-05-01, outside the dates.
    {"window_dated_session_by_date_alone_start_bound_with_fraction",
     [](auto& c) {
       // The start bound equals session 2's start to the millisecond, so the bound itself counts
       // as inside.
       auto w = window("2024-05-02T08:00:00.250Z", "2024-05-03T10:00:00Z", kMay / 2, kMay / 3);
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.window = w}, false));
     },
     "2"},
    {"window_just_after_start_misses",
     [](auto& c) {
       // One millisecond past session 2's start is enough to drop it, so the comparison must keep
       // fractions of a second.
       auto w = window("2024-05-02T08:00:00.251Z", "2024-05-03T10:00:00Z", kMay / 2, kMay / 3);
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.window = w}, false));
     },
     "none"},
    {"window_end_bound_with_fraction",
     [](auto& c) {
       // Session 5 starts exactly on the end bound and is included. Session 4, the later one,
       // starts at 09:00 and falls outside, so it cannot win here.
       auto w = window("2024-05-04T00:00:00Z", "2024-05-04T08:00:00.500Z", kMay / 4, kMay / 4);
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.window = w}, false));
     },
     "5"},
    {"window_end_just_before_misses",
     [](auto& c) {
       // With the end at .499, session 5's start at .500 is one millisecond too late.
       auto w = window("2024-05-04T00:00:00Z", "2024-05-04T08:00:00.499Z", kMay / 4, kMay / 4);
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.window = w}, false));
     },
     "none"},
    {"window_dates_inclusive_latest_start",
     [](auto& c) {
       // No session starts in 2030, so only the dates can match. First and last day are both
       // 05-01, which finds 1 and 3 only if both ends are inclusive; 1 wins by its later start.
       auto w = window("2030-01-01T00:00:00Z", "2030-01-02T00:00:00Z", kMay / 1, kMay / 1);
       return outcome(workout_repo::find_session_in_window(c, 1, kOwner, {.window = w}, false));
     },
     "1"},
    // Effective days: 3 and 1 on 05-01 (3 started first), 2 on 05-02, 5 and 4 on 05-04.
    {"sessions_in_window_earliest_day_then_start",
     [](auto& c) { return outcome(workout_repo::list_sessions_in_window(c, 1, kOwner, {}, 10)); }, "3,1,2,5,4"},
    {"sessions_in_window_limited",
     [](auto& c) { return outcome(workout_repo::list_sessions_in_window(c, 1, kOwner, {}, 2)); }, "3,1"},
    {"sessions_in_window_by_window_and_sport",
     [](auto& c) {
       // Sessions 1 and 3 are dated 05-01, a day before the window, although session 1 started
       // within its instants.
       auto w = window("2024-05-02T00:00:00Z", "2024-05-04T23:59:59Z", kMay / 2, kMay / 4);
       // Joins two answers with "|", so one case covers the window alone and the window together
       // with a sport.
       return outcome(workout_repo::list_sessions_in_window(c, 1, kOwner, {.window = w}, 10) ) + "|" +
              outcome(workout_repo::list_sessions_in_window(
                  c, 1, kOwner, {.window = w, .sport_type = SportType::Running}, 10));
     },
     "2,5,4|4"},
    {"sessions_in_window_of_other_account",
     [](auto& c) { return outcome(workout_repo::list_sessions_in_window(c, 1, "acct-b", {}, 10)); }, "6"},
    {"sets_for_sessions_by_session_then_number",
     [](auto& c) { return outcome(workout_repo::list_sets_for_sessions(c, 1, kOwner, kSessions126, 100)); },
     "12,11,21"},
    {"sets_for_sessions_limited",
     [](auto& c) { return outcome(workout_repo::list_sets_for_sessions(c, 1, kOwner, kSessions126, 2)); }, "12,11"},
    {"sets_for_sessions_of_other_account",
     [](auto& c) { return outcome(workout_repo::list_sets_for_sessions(c, 1, "acct-b", kSessions126, 100)); }, "61"},
    {"sets_for_no_sessions",
     [](auto& c) { return outcome(workout_repo::list_sets_for_sessions(c, 1, kOwner, {}, 100)); }, ""},
    {"require_active_missing", [](auto& c) { return outcome(workout_repo::require_active_session(c, 999)); },
     "Workout session not found: 999"},
    {"require_active_ended", [](auto& c) { return outcome(workout_repo::require_active_session(c, 1)); },
     "Session already ended"},
    {"require_active_open", [](auto& c) { return outcome(workout_repo::require_active_session(c, 4)); }, "ok"},
};

// Joins the fixture's database with a row of the table; each case runs as a test of its own on
// fresh rows.
class WorkoutRepoQuery : public WorkoutRepoTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(WorkoutRepoQuery, Answers) {
  // WORKOUT_DATE_SQL takes the day from the process's local zone when a session has no UTC offset.
  // Fixing the zone keeps the expected days the same on every machine.
  time::testing::ZoneScope zone("UTC");
  EXPECT_EQ(GetParam().run(conn_), GetParam().expect);
}

// The last argument names each test after its case, as in
// Queries/WorkoutRepoQuery.Answers/sessions_limited, where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Queries, WorkoutRepoQuery, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkoutRepoTest, AddSetStoresNoRecordFlagAndTheClocksTime) {
  time::testing::ManualClock clock(at("2024-05-04T09:30:00.125Z"));
  // The rpe is left out on purpose, to check below that an absent value comes back absent and not
  // as zero.
  NewWorkoutSet input{.session_id = 4, .exercise_id = 1, .set_number = 3, .block_label = "A", .reps = 8,
                      .weight_kg = 62.5F, .tempo = "3-1-1", .is_warmup = true, .notes = "easy"};
  auto stored = workout_repo::add_set(conn_, input, clock);
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
  // 61 is the highest set id in the fixture, so a greater one shows that a new row was made.
  EXPECT_GT(stored->id, 61);
  EXPECT_FALSE(stored->is_pr);
  EXPECT_EQ(stored->created_at, clock.now());
  EXPECT_EQ(stored->block_label, "A");
  EXPECT_EQ(stored->tempo, "3-1-1");
  // 62.5 has an exact binary form, so plain equality holds after the trip through the database.
  EXPECT_EQ(stored->weight_kg, 62.5F);
  EXPECT_EQ(stored->rpe, std::nullopt);
  // Reads the row again, so that the returned model is checked against what was stored, including
  // the clock's 125 milliseconds. The outer has_value() says that the query ran, the inner one
  // that a row was found.
  auto reread = workout_repo::find_set(conn_, stored->id);
  ASSERT_TRUE(reread.has_value() && reread->has_value());
  EXPECT_EQ(**reread, *stored);
}

TEST_F(WorkoutRepoTest, UpdateSetWritesItsSixColumnsAndClearsAbsentOnes) {
  // Gives the columns that the update must leave alone values other than their defaults, so that
  // overwriting them would show, and fills reps so that clearing it shows too.
  exec(conn_, "UPDATE workout_sets SET reps = 5, weight_kg = 100.0, is_pr = 1, is_failed = 1, notes = 'n',"
              " rir = 2 WHERE id = 11");
  auto before = workout_repo::find_set(conn_, 11);
  ASSERT_TRUE(before.has_value() && before->has_value());

  // The changes replace the old values and are not merged into them: reps is not given here, so
  // its 5 becomes NULL.
  auto updated = workout_repo::update_set(conn_, 11, WorkoutSetChanges{.weight_kg = 105.0F, .rpe = 8.5F,
                                                                       .is_warmup = true});
  ASSERT_TRUE(updated.has_value()) << updated.error().to_string();
  // Starting from the whole earlier row makes the comparison below catch a change in any other
  // column as well.
  workout_set::Model expected = **before;
  expected.reps.reset();
  expected.weight_kg = 105.0F;
  expected.rpe = 8.5F;
  expected.is_warmup = true;
  EXPECT_EQ(*updated, expected);  // is_pr, is_failed, notes, rir and the rest unchanged

  // An unknown id is an error that names it, unlike find_set, which succeeds with an empty
  // optional.
  auto missing = workout_repo::update_set(conn_, 999, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "Set not found: 999");
}

// Returns the first column of the first row, or -1 when the query fails or gives no row; COUNT(*)
// is never negative, so the caller's comparison fails too. It uses EXPECT_TRUE because
// GoogleTest's ASSERT macros need a function that returns void.
std::int64_t count(db::Connection& conn, std::string_view sql) {
  auto row = db::query_first_row(conn, sql, {});
  EXPECT_TRUE(row.has_value() && row->has_value());
  return row && *row ? (**row).values().at(0).as_integer() : -1;
}

TEST_F(WorkoutRepoTest, DeletingANotesSessionsTakesTheirSetsAndRecordsOnly) {
  // One record for a set of each of the sessions 1, 2, 3 and 6. Those of sets 11 and 21 must go
  // with sessions 1 and 2; set 31's session does not have note 50, and set 61's belongs to
  // "acct-b".
  exec(conn_, R"sql(
    INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, set_id, achieved_at, created_at)
    VALUES (1, 'acct-a', 1, 'weight', 100.0, 11, '2024-05-03T10:00:00+00:00', '2024-05-03T10:00:00+00:00'),
           (1, 'acct-a', 1, 'weight', 110.0, 21, '2024-05-03T10:00:00+00:00', '2024-05-03T10:00:00+00:00'),
           (1, 'acct-a', 1, 'weight', 120.0, 31, '2024-05-03T10:00:00+00:00', '2024-05-03T10:00:00+00:00'),
           (1, 'acct-b', 1, 'weight', 130.0, 61, '2024-05-03T10:00:00+00:00', '2024-05-03T10:00:00+00:00');
  )sql");
  auto deleted = workout_repo::delete_sessions_for_note(conn_, 1, kOwner, 50);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().to_string();
  // Counts sessions only, not the three sets 11, 12 and 21 that go with them.
  EXPECT_EQ(*deleted, 2U);
  EXPECT_EQ(outcome(workout_repo::list_sessions(conn_, 1, kOwner, 10)), "3,4,5");
  // Sessions 6 and 7 have note 50 as well but belong to another account and to no owner, and 8
  // belongs to another user.
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM workout_sessions WHERE id IN (6, 7, 8)"), 3);
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM workout_sets WHERE session_id IN (1, 2)"), 0);
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM workout_sets WHERE id IN (31, 61)"), 2);
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM personal_records WHERE set_id IN (31, 61)"), 2);
  // Together with the line above, a total of 2 proves that the records of sets 11 and 21 are gone.
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM personal_records"), 2);

  // With nothing left to delete the call still succeeds and reports zero.
  auto again = workout_repo::delete_sessions_for_note(conn_, 1, kOwner, 50);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, 0U);
}

// Compares the text character by character, line breaks and indentation included, so any edit of
// the expression must be repeated here. What it computes is checked by the next test.
TEST(WorkoutDateSql, IsTheFixedExpression) {
  EXPECT_EQ(workout_repo::WORKOUT_DATE_SQL,
            "COALESCE(\n"
            "    workout_sessions.workout_date,\n"
            "    CASE\n"
            "        WHEN workout_sessions.utc_offset_minutes IS NULL\n"
            "            THEN date(workout_sessions.started_at, 'localtime')\n"
            "        ELSE date(\n"
            "            workout_sessions.started_at,\n"
            "            printf('%+d minutes', workout_sessions.utc_offset_minutes)\n"
            "        )\n"
            "    END\n"
            ")");
}

// The day is worked out twice, in SQL for queries and in C++ by effective_workout_date(). Both
// must agree, or a session would be filtered under one day and reported under another.
TEST(WorkoutDateSql, AgreesWithTheSessionsEffectiveDay) {
  struct Row {
    // Minutes east of UTC; absent means that the process's local zone decides.
    std::optional<std::int32_t> offset;
    std::string_view started_at;
    bool dated;
  };
  // The starts lie close to midnight, so the offset moves the day: 23:30 plus 120 minutes is 01:30
  // on 03-11, and 03:00 minus 300 minutes is 22:00 on 03-10. Without an offset, 23:30Z is still
  // 03-10 in New York but already 03-11 in Tokyo. The last row has an offset and a date, and the
  // date must win.
  const Row rows[] = {
      {120, "2024-03-10T23:30:00Z", false},         {-300, "2024-03-11T03:00:00Z", false},
      {std::nullopt, "2024-03-10T23:30:00Z", false}, {std::nullopt, "2024-03-11T03:00:00.250Z", false},
      {0, "2024-03-10T23:30:00Z", false},            {-300, "2024-03-11T03:00:00Z", true},
  };
  for (const char* zone_name : {"America/New_York", "Asia/Tokyo"}) {
    // Must be in place before the query and effective_workout_date() run, since both read the
    // local zone for rows without an offset.
    time::testing::ZoneScope zone(zone_name);
    // A new database for each zone lets the ids start again at 1.
    db::Connection conn = migrated_memory();
    std::int64_t id = 0;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(zone_name) + " " + std::string(r.started_at));
      auto s = session(++id, r.started_at);
      s.utc_offset_minutes = r.offset;
      // Far from every start in the table, so no offset or zone could give this day by chance.
      if (r.dated) s.workout_date = std::chrono::year{2024} / 1 / 31;
      put(conn, workout_session::kMapping, s);
      auto row = db::query_first_row(
          conn, "SELECT " + std::string(workout_repo::WORKOUT_DATE_SQL) + " AS day FROM workout_sessions WHERE id = ?",
          {db::SqlValue(id)});
      ASSERT_TRUE(row.has_value() && row->has_value());
      EXPECT_EQ((**row).values().at(0).as_text(), time::format_date(s.effective_workout_date()));
    }
  }
}

}  // namespace
}  // namespace orlix::fitness
