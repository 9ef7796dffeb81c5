// The workout listing, the personal-record lists, their rebuild and the coaching line through the dispatcher.
#include <gtest/gtest.h>

#include <string>

#include "app/testing/log_capture.h"
#include "support/fitness_app_test.h"

namespace orlix::commands {
namespace {

using app::testing::LogCapture;

// Tests write record rows with chosen days through put_record and read a list command back with
// records(), which cuts each reply to "id:value" pairs so that one string checks content and order
// together.
class FitnessRecordsTest : public orlix::testing::FitnessAppTest {
 protected:
  // A record of the caller (or of `owner`) achieved on March `day`, 2025.
  void put_record(std::int64_t id, std::int64_t exercise_id, std::string_view type, double value, int day,
                  std::string_view owner = "local:default") {
    // The achievement day is the only time that varies between rows, so it alone can decide an
    // order by date. Reps, weight, set and improvement are not given and read as null.
    exec(fmt::format("INSERT INTO personal_records (id, user_id, owner_key, exercise_id, record_type, value,"
                     " achieved_at, created_at) VALUES ({}, 1, '{}', {}, '{}', {}, '2025-03-{:02}T12:00:00+00:00',"
                     " '2025-03-31T00:00:00+00:00')",
                     id, owner, exercise_id, type, value, day));
  }

  // "id:value" of each record of the reply, in reply order.
  std::string records(std::string_view command, std::string_view args = "{}") {
    const auto reply = ok_value(command, args);
    std::string out;
    for (const auto& r : reply) {
      // fmt prints a whole double without a fraction, so 240.0 in the reply appears as 240 in the
      // expected strings.
      out += (out.empty() ? "" : " ") + std::to_string(r["id"].get<std::int64_t>()) + ":" +
             fmt::format("{}", r["value"].get<double>());
    }
    return out;
  }
};

TEST_F(FitnessRecordsTest, ListsWorkoutsWithinTheLimit) {
  EXPECT_EQ(app.call("list_workouts", "{}"), "ok:[]");
  // Session i starts i seconds after midnight, so the latest of 1005 starts at 00:16:45. The rows
  // of the other owner key and of user 2 lie in 2030 and would come first if either filter were
  // dropped.
  exec(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1005)
    INSERT INTO workout_sessions (user_id, owner_key, sport_type, started_at, created_at)
    SELECT 1, 'local:default', 'strength', printf('2024-01-01T00:%02d:%02d+00:00', i / 60, i % 60),
           '2024-01-01T00:00:00+00:00' FROM n;
    INSERT INTO workout_sessions (user_id, owner_key, sport_type, started_at, created_at) VALUES
      (1, 'acct-other', 'running', '2030-01-01T00:00:00+00:00', '2030-01-01T00:00:00+00:00'),
      (2, 'local:default', 'running', '2030-01-01T00:00:00+00:00', '2030-01-01T00:00:00+00:00');
  )sql");
  struct Case {
    std::string_view args;
    std::size_t count;
  };
  // No limit and null both mean 10. Other numbers are held between 1 and 1000, so 0 gives one
  // session and 5000 gives 1000, while 999 passes unchanged.
  for (const Case c : {Case{"{}", 10}, Case{R"({"limit":null})", 10}, Case{R"({"limit":0})", 1},
                       Case{R"({"limit":5})", 5}, Case{R"({"limit":999})", 999}, Case{R"({"limit":5000})", 1000}}) {
    SCOPED_TRACE(c.args);
    const auto sessions = ok_value("list_workouts", c.args);
    // Stops the test on a wrong count, so the first element is never read from an empty list.
    ASSERT_EQ(sessions.size(), c.count);
    EXPECT_EQ(sessions[0]["started_at"], "2024-01-01T00:16:45+00:00") << "the latest start first, only the caller's";
    EXPECT_EQ(sessions[0]["sport_type"], "strength");
  }
  // The limit is unsigned. A negative or fractional number is refused with an error and not pulled
  // up to 1 as 0 is.
  EXPECT_EQ(app.call("list_workouts", R"({"limit":-1})"),
            "err:invalid args `limit` for command `list_workouts`: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(app.call("list_workouts", R"({"limit":2.5})"),
            "err:invalid args `limit` for command `list_workouts`: invalid type: floating point `2.5`, expected u64");
}

TEST_F(FitnessRecordsTest, CurrentRecordsKeepTheBestOfEachExerciseAndKind) {
  EXPECT_EQ(app.call("get_current_prs", "{}"), "ok:[]");
  put_record(1, 1001, "weight", 100, 1);
  put_record(2, 1001, "weight", 100, 2);            // equal: the first row stays
  put_record(3, 1001, "fastest_time", 300, 3);
  put_record(4, 1001, "fastest_time", 280, 4);      // lower is better
  put_record(5, 1001, "longest_distance", 5000, 5);
  put_record(6, 1001, "longest_distance", 10000, 6);
  put_record(7, 1002, "1rm", 90, 7);
  put_record(8, 1002, "reps", 12, 8);
  put_record(9, 1002, "best_pace", 240, 9);
  put_record(10, 1002, "best_pace", 250, 10);       // slower: not better
  put_record(11, 1002, "weight", 500, 11, "acct-other");
  // Of the two equal weights, the one the command's own select returns first stays.
  auto in_database_order = db::query_rows(
      conn(), "SELECT * FROM personal_records WHERE user_id = ? AND owner_key = ?",
      {db::SqlValue(std::int64_t{1}), db::SqlValue(std::string("local:default"))});
  // The query has no ORDER BY, so which equal weight comes first is up to SQLite. Asking the
  // database keeps the expected text from relying on insertion order.
  ASSERT_TRUE(in_database_order.has_value());
  std::string first_weight;
  for (const auto& row : *in_database_order) {
    const auto id = row.values().at(0).as_integer();
    // Takes the first of ids 1 and 2 to appear and ignores the rest; column 0 of the row is read
    // as the id.
    if (first_weight.empty() && (id == 1 || id == 2)) first_weight = std::to_string(id);
  }
  // One record is left for each exercise and kind, latest achievement first. Of the paces 240
  // beats 250, and the 500 of the other owner key does not count.
  EXPECT_EQ(records("get_current_prs"), "9:240 8:12 7:90 6:10000 4:280 " + first_weight + ":100");

  const auto first = ok_value("get_current_prs", "{}")[0];
  // The parsed form sorts its keys, so it checks the fields and their nulls. The raw body below
  // also fixes the order in which the command writes them.
  EXPECT_EQ(json::json_value_to_string(first),
            R"({"achieved_at":"2025-03-09T12:00:00+00:00","exercise_id":1002,"id":9,"improvement_percent":null,)"
            R"("record_type":"bestpace","reps":null,"set_id":null,"value":240.0,"weight_kg":null})");
  const auto r = app.respond("get_current_prs", "{}");
  EXPECT_TRUE(r.body.starts_with(R"([{"id":9,"exercise_id":1002,"record_type":"bestpace","value":240.0,"reps":null,)"
                                 R"("weight_kg":null,"set_id":null,"achieved_at":"2025-03-09T12:00:00+00:00",)"
                                 R"("improvement_percent":null},)"))
      << r.body;
}

TEST_F(FitnessRecordsTest, RecordsOfOneExerciseAndTheRecentOnes) {
  put_record(1, 1001, "weight", 100, 1);
  put_record(2, 1001, "reps", 10, 3);
  put_record(3, 1002, "weight", 60, 2);
  put_record(4, 1003, "weight", 70, 4, "acct-other");
  // Sorted by achievement day and not by id: record 2 is from day 3 and record 1 from day 1.
  EXPECT_EQ(records("get_exercise_prs", R"({"exerciseId":1001})"), "2:10 1:100");
  EXPECT_EQ(app.call("get_exercise_prs", R"({"exerciseId":1003})"), "ok:[]") << "another owner key's records";
  EXPECT_EQ(app.call("get_exercise_prs", R"({"exerciseId":4242})"), "ok:[]");
  EXPECT_EQ(app.call("get_exercise_prs", "{}"),
            "err:invalid args `exerciseId` for command `get_exercise_prs`: command get_exercise_prs missing required "
            "key exerciseId");
  // One more than the largest signed 64-bit number, so it is refused instead of wrapping to a
  // negative id.
  EXPECT_EQ(app.call("get_exercise_prs", R"({"exerciseId":9223372036854775808})"),
            "err:invalid args `exerciseId` for command `get_exercise_prs`: invalid value: integer "
            "`9223372036854775808`, expected i64");

  // Recent records span exercises and follow the date alone, here days 3, 2 and 1. As with
  // workouts, a limit of 0 still gives one.
  EXPECT_EQ(records("get_recent_prs"), "2:10 3:60 1:100");
  EXPECT_EQ(records("get_recent_prs", R"({"limit":0})"), "2:10");
  EXPECT_EQ(records("get_recent_prs", R"({"limit":2})"), "2:10 3:60");
  EXPECT_TRUE(app.call("get_recent_prs", R"({"limit":-1})").starts_with("err:invalid args `limit`"));
}

TEST_F(FitnessRecordsTest, BackfillCountsRecordSetsAndLogsTheCount) {
  // Supplies the sessions that the sets inserted below refer to by number.
  put_fitness_rows();
  {
    // The block ends this capture before the second one starts, so each count covers a single run.
    // The log line is written even when nothing was found.
    LogCapture logs("orlix_desktop_lib::commands::fitness");
    EXPECT_EQ(app.call("backfill_prs", "{}"), "ok:0");
    EXPECT_EQ(logs.count("Backfilled 0 PRs for user 1"), 1u);
  }
  // Five reps at 100 kg set a weight and a one-rep-max record but count once; 90 kg beats nothing.
  exec(R"sql(
    INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, created_at) VALUES
      (1, 2, 1001, 1, 5, 100, '2025-03-02T08:10:00+00:00'),
      (2, 2, 1001, 2, 5, 90, '2025-03-02T08:20:00+00:00'),
      (3, 4, 1001, 1, 5, 200, '2025-03-01T08:10:00+00:00');
  )sql");
  LogCapture logs("orlix_desktop_lib::commands::fitness");
  EXPECT_EQ(app.call("backfill_prs", "{}"), "ok:1");
  EXPECT_EQ(logs.count("Backfilled 1 PRs for user 1"), 1u);
  // Only set 1 is marked. The 200 kg set of session 4 is left out of the count and the marks,
  // although its weight is the highest.
  EXPECT_EQ(text("SELECT group_concat(id) FROM workout_sets WHERE is_pr = 1"), "1");
  // The command counts sets and this query counts records: one set, two rows.
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records WHERE set_id = 1"), "2");
}

TEST_F(FitnessRecordsTest, CoachingLineFollowsTheClockSecond) {
  struct Case {
    std::string_view at;
    std::string_view line;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", "Every rep counts."},
      {"1970-01-01T00:00:05Z", "The next set is the only one that matters."},
      {"1970-01-01T00:00:07.900Z", "Focus on the work."},
      {"1970-01-01T00:00:08Z", "Every rep counts."},
      {"1969-12-31T23:59:57Z", "Every rep counts."},
      {"1969-12-31T23:59:59.500Z", "Every rep counts."},
      {"2025-03-31T10:00:03Z", "Log the work. Let the trend speak."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    app.clock.set(*time::parse_rfc3339(c.at));
    // The reply is a JSON string, hence the quotes around the line. The lines hold nothing that
    // JSON would have to escape.
    EXPECT_EQ(app.call("get_coach_motivation", "{}"), fmt::format("ok:\"{}\"", c.line));
  }
}

}  // namespace
}  // namespace orlix::commands
