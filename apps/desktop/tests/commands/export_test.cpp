// The workout and personal-record CSV exports through the dispatcher, compared with whole golden texts.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fitness_app_test.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::commands {
namespace {

// A separate copy of the header, so that a renamed, added or moved column fails the test. The
// first 8 columns describe the session and the other 33, from set_id on, the set.
constexpr std::string_view kWorkoutHeader =
    "session_id,session_name,sport_type,note_id,workout_date,started_at,ended_at,session_duration_seconds,set_id,"
    "exercise_id,set_number,block_index,block_label,round_number,sequence_number,reps,weight_kg,rpe,rir,tempo,"
    "duration_seconds,distance_meters,height_meters,pace_sec_per_km,speed_kmh,split_time_seconds,rest_seconds,"
    "heart_rate_avg,heart_rate_max,power_watts,calories,cadence_rpm,stroke_rate,stroke_count,swolf,rowing_spm,"
    "drag_factor,is_warmup,is_pr,is_failed,notes\n";
// Without a data row the export is exactly this line, including its line feed.
constexpr std::string_view kRecordHeader =
    "id,exercise_id,record_type,value,reps,weight_kg,set_id,achieved_at,improvement_percent\n";
// Stands for the set columns of a session without sets. It follows the eighth session field, and
// each comma opens one more empty field: 8 + 33 = 41, the width of the header.
const std::string kNoSet(33, ',');

// The records of CSV text as an RFC 4180 reader sees them: outside double quotes a line feed, a carriage return
// or the two together end the record, as in the common CSV readers and spreadsheets; inside them every byte is
// the field's, and a doubled quote is one.
std::vector<std::vector<std::string>> read_csv_records(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  // True between an opening quote and its closing one, across line breaks, which is how one record
  // can span several lines.
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        // Steps over the second quote of a pair. Without it that quote would be read as the end of
        // the field.
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && field.empty()) {
      // A quote opens a quoted field only as its first character; later in an unquoted field it is
      // kept as plain text by the last branch.
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::exchange(field, {}));
    } else if (c == '\n' || c == '\r') {
      // A carriage return followed by a line feed is one record end. Taken apart, the line feed
      // would add a record with a single empty field.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(std::exchange(field, {}));
      records.push_back(std::exchange(record, {}));
    } else {
      field += c;
    }
  }
  // Text that ends in a line break leaves nothing behind here, so "a,b\n" is one record and not
  // two. An unclosed quote still yields the record read so far, so a broken export shows up in the
  // comparison instead of losing its tail.
  if (quoted || !field.empty() || !record.empty()) {  // text after the last line break
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

// The field under `column` of the header (the first record) in each later record.
std::vector<std::string> column_values(const std::vector<std::vector<std::string>>& records, std::string_view column) {
  std::vector<std::string> out;
  if (records.empty()) return out;
  const auto& header = records.front();
  const auto at = std::find(header.begin(), header.end(), column);
  // An unknown column gives an empty list, which then differs from the expected values.
  if (at == header.end()) return out;
  const auto index = static_cast<std::size_t>(at - header.begin());
  for (std::size_t r = 1; r < records.size(); ++r) {
    // A record of the wrong width points to a separator or line break that escaped its quotes. The
    // check does not stop the loop, and "<missing>" holds the place of an absent field, so later
    // values keep their positions.
    EXPECT_EQ(records[r].size(), header.size()) << "record " << r;
    out.push_back(index < records[r].size() ? records[r][index] : "<missing>");
  }
  return out;
}

// Free texts holding every line break and quoting character, as stored and as a reader gets them back (a
// formula start keeps its guard mark).
struct AwkwardText {
  // An SQL expression with its own quotes, pasted into VALUES as it stands. Control characters are
  // built with char(), because SQL string literals have no backslash escapes.
  std::string_view stored_sql;
  std::string_view read_back;
};
// Covers a carriage return and a line feed alone, both together, and a carriage return at either
// end. The one at the start counts as a formula start and comes back behind a single quote mark;
// leading spaces and a trailing tab come back unchanged.
constexpr AwkwardText kAwkwardTexts[] = {
    {"'plain'", "plain"},
    {"'carriage' || char(13) || 'return'", "carriage\rreturn"},
    {"'windows' || char(13) || char(10) || 'line'", "windows\r\nline"},
    {"'line' || char(10) || 'feed'", "line\nfeed"},
    {"'ends with' || char(13)", "ends with\r"},
    {"char(13) || 'starts'", "'\rstarts"},
    {"'comma, and \"quotes\"'", "comma, and \"quotes\""},
    {"'  spaced; tab' || char(9)", "  spaced; tab\t"},
};

struct Export {
  std::string csv;
  std::uint64_t row_count = 0;
  std::string filename;
};

// Rows go in through put_session, put_set or plain SQL; run() then sends the export command and
// unpacks its reply. The rows use user 1 with owner key 'local:default', the caller of the
// commands.
class ExportTest : public orlix::testing::FitnessAppTest {
 protected:
  // A reply that is not an object becomes an empty Export, so the comparisons fail in the test
  // instead of a JSON access throwing.
  Export run(std::string_view command) {
    const auto reply = ok_value(command, "{}");
    if (!reply.is_object()) return {};
    return {reply["csv"].get<std::string>(), reply["row_count"].get<std::uint64_t>(),
            reply["filename"].get<std::string>()};
  }
  // The extra columns and values are appended as they stand, so both start with a comma, list the
  // same number of items and carry their own SQL quotes. The start time also serves as created_at.
  void put_session(std::int64_t id, std::string_view started_at, std::string_view more_columns = "",
                   std::string_view more_values = "") {
    exec(fmt::format("INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at{})"
                     " VALUES ({}, 1, 'local:default', 'strength', '{}', '{}'{})",
                     more_columns, id, started_at, started_at, more_values));
  }
  // The id sets the minute of created_at, so sets with rising ids are created in that order within
  // an hour: 10 becomes 08:10. The remainder keeps larger ids valid, as 100 becomes 08:40.
  void put_set(std::int64_t id, std::int64_t session_id, std::string_view more_columns = "",
               std::string_view more_values = "") {
    exec(fmt::format("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at{})"
                     " VALUES ({}, {}, 1001, 1, '2025-03-01T08:{:02}:00+00:00'{})",
                     more_columns, id, session_id, id % 60, more_values));
  }
};

TEST_F(ExportTest, OwnerWithoutDataGetsTheHeadersAndClockNamedFiles) {
  // Another owner key's and another user's rows are not the caller's.
  put_session(1, "2025-03-01T08:00:00+00:00");
  // put_session writes the caller's key, so the row is moved to another owner afterwards. The
  // record below has the caller's key but user 2: both parts have to match.
  exec("UPDATE workout_sessions SET owner_key = 'acct-other' WHERE id = 1");
  exec("INSERT INTO personal_records (user_id, owner_key, exercise_id, record_type, value, achieved_at, created_at)"
       " VALUES (2, 'local:default', 1, 'weight', 1, '2025-03-01T00:00:00+00:00', '2025-03-01T00:00:00+00:00')");
  // The file name drops the fraction: .999 stays at second 58 and is not rounded up.
  app.clock.set(*time::parse_rfc3339("2025-12-31T23:59:58.999Z"));
  const Export workouts = run("export_workouts_csv");
  EXPECT_EQ(workouts.csv, kWorkoutHeader);
  EXPECT_EQ(workouts.row_count, 0u);
  EXPECT_EQ(workouts.filename, "workouts_export_20251231_235958.csv");
  const Export records = run("export_prs_csv");
  EXPECT_EQ(records.csv, kRecordHeader);
  EXPECT_EQ(records.row_count, 0u);
  EXPECT_EQ(records.filename, "prs_export_20251231_235958.csv");
  // The raw reply shows what the parsed one cannot: the order of the keys and the line feed
  // escaped inside the JSON string.
  EXPECT_EQ(app.call("export_prs_csv", "{}"),
            R"(ok:{"csv":"id,exercise_id,record_type,value,reps,weight_kg,set_id,achieved_at,improvement_percent\n",)"
            R"("row_count":0,"filename":"prs_export_20251231_235958.csv"})");
}

TEST_F(ExportTest, WorkoutRowsGolden) {
  // The name holds a comma and quotes, so it has to be quoted with its quotes doubled. The stored
  // workout date is a day before the start and must win over it.
  put_session(1, "2025-03-01T08:30:00.120+00:00", ", name, note_id, workout_date, ended_at, duration_seconds",
              ", 'Legs, \"heavy\"', 7, '2025-02-28', '2025-03-01T09:30:00+00:00', 3600");
  // The label starts with a minus sign, so as free text it gets the guard mark. The comma in the
  // notes needs quoting only.
  put_set(10, 1, ", block_index, block_label, round_number, sequence_number, reps, weight_kg, rpe, notes",
          ", 1, '-circuit', 2, 3, 5, 80, 7.5, 'felt strong, fast'");
  put_set(11, 1, ", weight_kg, distance_meters, tempo, is_warmup, is_pr, notes",
          ", 82.5, 0.1, '=3-1-1', 1, 1, 'said \"go\"\nthen went'");
  // A rir of -1 is a number and goes out unguarded, although the text '-circuit' above, with the
  // same first character, is guarded.
  put_set(12, 1, ", rir, heart_rate_avg, speed_kmh, notes", ", -1, 150, 12.25, '=SUM(A1)'");
  // Without sets, and without a workout date: its row carries the UTC day of the start even where that day
  // has already turned.
  put_session(2, "2025-03-01T23:30:00+00:00");
  // Set after the rows are written and restored when the test ends. In Tokyo the second session
  // starts at 08:30 on 03-02, so a date taken from the local zone would show the wrong day.
  const time::testing::ZoneScope zone("Asia/Tokyo");
  const Export workouts = run("export_workouts_csv");
  // The session fields are repeated on the row of each of its sets, so one string serves three
  // rows.
  const std::string session1 = "1,\"Legs, \"\"heavy\"\"\",strength,7,2025-02-28,2025-03-01T08:30:00.120+00:00,"
                               "2025-03-01T09:30:00+00:00,3600,";
  // Dated sessions before undated ones.
  const std::string expected =
      std::string(kWorkoutHeader) +
      session1 + "10,1001,1,1,'-circuit,2,3,5,80,7.5,,,,,,,,,,,,,,,,,,,,false,false,false,\"felt strong, fast\"\n" +
      session1 + "11,1001,1,,,,,,82.5,,,'=3-1-1,,0.1,,,,,,,,,,,,,,,,true,true,false,\"said \"\"go\"\"\nthen went\"\n" +
      session1 + "12,1001,1,,,,,,,,-1,,,,,,12.25,,,150,,,,,,,,,,false,false,false,'=SUM(A1)\n" +
      "2,,strength,,2025-03-01,2025-03-01T23:30:00+00:00,," + kNoSet + "\n";
  EXPECT_EQ(workouts.csv, expected);
  // Three sets and one session without sets make 4.
  EXPECT_EQ(workouts.row_count, 4u) << "the row with a line feed counts once";
}

TEST_F(ExportTest, RecordRowsGolden) {
  // Values are chosen for their rounding. Amounts get two decimals, with 0.125 and 0.375 lying
  // exactly between two results and going to the even digit, 0.12 and 0.38; the improvement gets
  // one, so 12.34 becomes 12.3.
  exec(R"sql(
    INSERT INTO personal_records (id, user_id, owner_key, exercise_id, record_type, value, reps, weight_kg, set_id,
                                  improvement_percent, achieved_at, created_at) VALUES
      (1, 1, 'local:default', 1001, 'weight', 80, 5, 80, 10, 12.34, '2025-03-01T12:00:00+00:00', '2025-03-01T00:00:00+00:00'),
      (2, 1, 'local:default', 1001, '1rm', 93.33333, NULL, NULL, NULL, NULL, '2025-03-02T12:00:00.5+00:00', '2025-03-01T00:00:00+00:00'),
      (3, 1, 'local:default', 1003, 'best_pace', 0.125, NULL, 0.375, 12, 100, '2025-02-01T12:00:00+00:00', '2025-03-01T00:00:00+00:00'),
      (4, 1, 'acct-other', 1003, 'reps', 1, NULL, NULL, NULL, NULL, '2025-02-01T12:00:00+00:00', '2025-03-01T00:00:00+00:00');
  )sql");
  const Export records = run("export_prs_csv");
  // The latest record comes first, whatever its id. Stored kinds are written under their export
  // names, such as 1rm as onerepmax, a missing number is an empty field and half a second becomes
  // .500.
  EXPECT_EQ(records.csv, std::string(kRecordHeader) +
                             "2,1001,onerepmax,93.33,,,,2025-03-02T12:00:00.500+00:00,\n"
                             "1,1001,maxweight,80.00,5,80.00,10,2025-03-01T12:00:00+00:00,12.3\n"
                             "3,1003,bestpace,0.12,,0.38,12,2025-02-01T12:00:00+00:00,100.0\n");
  EXPECT_EQ(records.row_count, 3u);
}

TEST_F(ExportTest, OnlyTheTenThousandLatestSessions) {
  // Session i starts i minutes into 2020, so id 1 is the oldest and falls outside the limit. The
  // two sets of the newest show that the limit counts sessions and not rows: 9999 single rows plus
  // 2.
  exec(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001)
    INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at)
    SELECT i, 1, 'local:default', 'strength', strftime('%Y-%m-%dT%H:%M:%S+00:00', '2020-01-01', '+' || i || ' minutes'),
           '2020-01-01T00:00:00+00:00' FROM n;
    INSERT INTO workout_sets (session_id, exercise_id, set_number, created_at) VALUES
      (10001, 1001, 1, '2025-01-01T00:00:00+00:00'), (10001, 1001, 2, '2025-01-01T00:01:00+00:00');
  )sql");
  const Export workouts = run("export_workouts_csv");
  EXPECT_EQ(workouts.row_count, 10001u) << "10000 sessions, the newest with its two sets";
  // The leading line feed ties the search to the start of a row. Without it "1,,strength," would
  // also be found at the end of 10001.
  EXPECT_EQ(workouts.csv.find("\n1,,strength,"), std::string::npos) << "the oldest session is left out";
  EXPECT_NE(workouts.csv.find("\n2,,strength,"), std::string::npos);
  EXPECT_TRUE(workouts.csv.starts_with(std::string(kWorkoutHeader) + "10001,,strength,")) << workouts.csv.substr(0, 600);
}

constexpr std::string_view kTaskHeader =
    "id,title,description,status,priority,assignee,due_date,due_time,created_at,completed_at\n";

TEST_F(ExportTest, TasksOfAnOwnerWithoutTasksAreTheHeaderAlone) {
  // Each of the three rows misses on one point: the owner key, the user, or being deleted. The
  // deletion is a mark in deleted_at, so the row is still in the table and the export has to
  // filter it.
  exec("INSERT INTO tasks (user_id, owner_key, title, created_at) VALUES"
       " (1, 'auth:other', 'theirs', '2025-03-01T00:00:00+00:00'), (2, 'local:default', 'user 2', '2025-03-01T00:00:00+00:00'),"
       " (1, 'local:default', 'deleted', '2025-03-01T00:00:00+00:00')");
  exec("UPDATE tasks SET deleted_at = '2025-03-02T00:00:00+00:00' WHERE title = 'deleted'");
  app.clock.set(*time::parse_rfc3339("2025-12-31T23:59:58.999Z"));
  EXPECT_EQ(app.call("export_tasks_csv", "{}"),
            R"(ok:{"csv":"id,title,description,status,priority,assignee,due_date,due_time,created_at,completed_at\n",)"
            R"("row_count":0,"filename":"tasks_export_20251231_235958.csv"})");
}

TEST_F(ExportTest, TaskRowsGolden) {
  // Each row has its own trouble: quotes, commas and a line feed in the first, a lone carriage
  // return in the second, and text that begins with =, + or @ in the third, which gets the guard
  // mark.
  exec("INSERT INTO tasks (id, user_id, owner_key, title, description, status, priority, assignee, due_date,"
       " due_time, created_at, completed_at) VALUES"
       " (1, 1, 'local:default', 'Call Ana, \"boss\"', 'line one' || char(10) || 'line two', 'in_progress', 'high',"
       "  'Ana', '2025-03-10', '18:00:00', '2025-03-01T08:00:00.123456+00:00', NULL),"
       " (2, 1, 'local:default', '  spaced' || char(13) || 'title', NULL, 'done', 'low', NULL, NULL, NULL,"
       "  '2025-03-02T08:00:00+00:00', '2025-03-03T09:30:00.500+00:00'),"
       " (3, 1, 'local:default', '=SUM(A1)', '+1 555', 'pending', 'medium', '@home', NULL, '07:30:00.25',"
       "  '2025-03-04T08:00:00+00:00', NULL)");
  const Export tasks = run("export_tasks_csv");
  // The two tasks without a due date come before the dated one, the newer of them first. A lone
  // carriage return is enough to quote a title, and a quarter second is written as .250 while the
  // microseconds of created_at stay complete.
  EXPECT_EQ(tasks.csv, std::string(kTaskHeader) +
                           "3,'=SUM(A1),'+1 555,pending,medium,'@home,,07:30:00.250,2025-03-04T08:00:00+00:00,\n"
                           "2,\"  spaced\rtitle\",,done,low,,,,2025-03-02T08:00:00+00:00,2025-03-03T09:30:00.500+00:00\n"
                           "1,\"Call Ana, \"\"boss\"\"\",\"line one\nline two\",inprogress,high,Ana,2025-03-10,"
                           "18:00:00,2025-03-01T08:00:00.123456+00:00,\n");
  EXPECT_EQ(tasks.row_count, 3u);
  EXPECT_EQ(tasks.filename, "tasks_export_20250331_100000.csv");
}

TEST_F(ExportTest, TaskAndWorkoutExportsReadBackFieldByField) {
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(kAwkwardTexts); ++i) {
    // The minute falls as i grows, so the first text belongs to the newest row. Both exports list
    // the newest first here, which puts their rows in the order of `expected`.
    const AwkwardText& t = kAwkwardTexts[i];
    // Equal due dates: the newest task comes first.
    exec(fmt::format("INSERT INTO tasks (user_id, owner_key, title, description, due_date, created_at) VALUES"
                     " (1, 'local:default', {}, {}, '2025-03-10', '2025-03-01T08:{:02}:00+00:00')",
                     t.stored_sql, t.stored_sql, 59 - i));
    put_session(static_cast<std::int64_t>(i + 1), fmt::format("2025-03-01T08:{:02}:00+00:00", 59 - i), ", name",
                fmt::format(", {}", t.stored_sql));
    // One set per session, so that each text gives exactly one workout row.
    put_set(static_cast<std::int64_t>(100 + i), static_cast<std::int64_t>(i + 1), ", notes",
            fmt::format(", {}", t.stored_sql));
    expected.emplace_back(t.read_back);
  }

  const auto tasks = read_csv_records(run("export_tasks_csv").csv);
  // One unquoted line break would change the number of records, so the count is settled before the
  // columns are compared.
  ASSERT_EQ(tasks.size(), std::size(kAwkwardTexts) + 1);
  EXPECT_EQ(column_values(tasks, "title"), expected);
  EXPECT_EQ(column_values(tasks, "description"), expected);

  const auto workouts = read_csv_records(run("export_workouts_csv").csv);
  ASSERT_EQ(workouts.size(), std::size(kAwkwardTexts) + 1);
  EXPECT_EQ(column_values(workouts, "session_name"), expected);
  EXPECT_EQ(column_values(workouts, "notes"), expected);
}

TEST_F(ExportTest, OnlyTheFirstTenThousandTasks) {
  // The rows share one creation time, so the test fixes only how many tasks are exported and not
  // which one is dropped.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001)"
       " INSERT INTO tasks (user_id, owner_key, title, created_at) SELECT 1, 'local:default', 'task ' || i,"
       " '2025-03-01T00:00:00+00:00' FROM n");
  const Export tasks = run("export_tasks_csv");
  EXPECT_EQ(tasks.row_count, 10000u);
  // The titles hold no line breaks, so line feeds count the lines: the header and 10000 tasks.
  EXPECT_EQ(std::count(tasks.csv.begin(), tasks.csv.end(), '\n'), 10001);
}

}  // namespace
}  // namespace orlix::commands
