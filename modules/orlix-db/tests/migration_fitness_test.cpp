// The data repairs of the fitness migrations, each run on a small fixture written just before it: the
// personal-record rebuild and note-link detachment, the owner back-fills, and the sport-type derivation with
// its record pruning.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// These names come in pairs: the migration under test and the last one applied before its fixture
// is written. Any migration between the two runs together with the target, after the rows exist,
// so moving a kBefore name changes both the schema the fixture must fit and the steps its rows
// pass through.
constexpr std::string_view kIntegrity = "m20260718_000034_strengthen_fitness_integrity";
constexpr std::string_view kBeforeIntegrity = "m20260718_000031_scope_idempotency_keys";
constexpr std::string_view kOwnership = "m20260719_000044_scope_fitness_ownership";
constexpr std::string_view kBeforeOwnership = "m20260719_000043_create_encrypted_audio_assets";
constexpr std::string_view kSportType = "m20260720_000058_add_workout_sport_type";
constexpr std::string_view kBeforeSportType = "m20260719_000057_scope_future_catalog_exercises";

// A database migrated up to `before`, given `fixture`, then migrated through `target`.
Connection repaired(std::string_view before, std::string_view fixture, std::string_view target) {
  // Each call opens its own database, so ids written by one fixture cannot clash with those of
  // another.
  Connection conn = open_memory();
  // The schema stops here so that the fixture can hold rows the target has yet to repair, such as
  // two sessions of one user linked to the same note.
  migrate(conn, migrations_through(before));
  exec(conn, fixture);
  // The second run must stay on the same connection and go only as far as the target. Later
  // migrations could change the repaired rows again and blur which step produced the result.
  migrate(conn, migrations_through(target));
  return conn;
}

// One database per case: the fixture is repaired first, then the personal records are read back
// and compared as text.
struct RecordCase {
  const char* name;
  const char* fixture;
  // Only the tail of a statement, a WHERE or ORDER BY clause, which is appended to kRecordColumns.
  const char* query;
  // One string per row, with columns joined by '|' and SQL NULL written as NULL. An empty list
  // does not mean "no records": it sends the case to the date check in the loop.
  std::vector<std::string> expect;
};

// The text ends in a space because a case's tail follows directly. Rounding to two places keeps
// the percentages comparable as text: a pace going from 300 to 290 improves by 10/300, which
// prints as 3.33.
constexpr const char* kRecordColumns =
    "SELECT record_type, value, previous_value, round(improvement_percent, 2), set_id FROM personal_records ";

TEST(MigrationFitness, RecordRebuildKeepsTheHistoryOfSuccessiveBests) {
  // The expected numbers follow from the sets. 110 kg for 6 repetitions gives 110 * (1 + 6/30) =
  // 132, while a single repetition at 120 kg counts as 120. 1500 s over 5000 m is a pace of 300 s
  // per km, and lower is better there and for fastest times, so 600 to 550 is an improvement of
  // 50/600 = 8.33 percent.
  const RecordCase kCases[] = {
      {"a repeated weight is no record; a heavier one improves on it",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-03-01T08:00:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-02T08:00:00Z', '2026-03-02', 'x'),
  (3, 1, '2026-03-03T08:00:00Z', '2026-03-03', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, created_at) VALUES
  (1, 1, 1, 1, 5, 100, 'a'), (2, 2, 1, 1, 5, 100, 'a'), (3, 3, 1, 1, 5, 105, 'a');
)sql",
       "WHERE record_type IN ('weight', 'reps', 'volume') ORDER BY record_type, id",
       {"reps|5.0|NULL|NULL|1", "volume|500.0|NULL|NULL|1", "volume|525.0|500.0|5.0|3", "weight|100.0|NULL|NULL|1",
        "weight|105.0|100.0|5.0|3"}},
      {"one-rep maxima are estimated from weight and repetitions",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Squat', 'legs', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-03-01T08:00:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-02T08:00:00Z', '2026-03-02', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, weight_kg, created_at) VALUES
  (1, 1, 1, 1, 1, 120, 'a'), (2, 2, 1, 1, 6, 110, 'a');
)sql",
       "WHERE record_type = '1rm' ORDER BY id", {"1rm|120.0|NULL|NULL|1", "1rm|132.0|120.0|10.0|2"}},
      {"a faster pace improves on a slower one; distance counts once",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Run', 'running', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-03-01T08:00:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-02T08:00:00Z', '2026-03-02', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, duration_seconds, distance_meters, created_at)
VALUES (1, 1, 1, 1, 1500, 5000, 'a'), (2, 2, 1, 1, 1450, 5000, 'a');
)sql",
       "ORDER BY record_type, id",
       {"best_pace|300.0|NULL|NULL|1", "best_pace|290.0|300.0|3.33|2", "longest_distance|5000.0|NULL|NULL|1"}},
      {"fastest times only for crossfit and hyrox exercises without a distance",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES
  (1, 'Fran', 'crossfit', 'x'), (2, 'Sled', 'hyrox', 'x'), (3, 'Plank', 'core', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-03-01T08:00:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-02T08:00:00Z', '2026-03-02', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, duration_seconds, distance_meters, created_at)
VALUES (1, 1, 1, 1, 600, NULL, 'a'), (2, 2, 1, 1, 550, NULL, 'a'), (3, 1, 2, 1, 300, 100, 'a'),
       (4, 1, 3, 1, 90, NULL, 'a');
)sql",
       "WHERE record_type = 'fastest_time' ORDER BY id",
       {"fastest_time|600.0|NULL|NULL|1", "fastest_time|550.0|600.0|8.33|2"}},
      {"warm-up and failed sets make no records",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, created_at) VALUES (1, 1, '2026-03-01T08:00:00Z', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, weight_kg, is_warmup, is_failed, created_at)
VALUES (1, 1, 1, 1, 200, 1, 0, 'a'), (2, 1, 1, 2, 150, 0, 1, 'b'), (3, 1, 1, 3, 100, 0, 0, 'c');
)sql",
       "WHERE record_type = 'weight'", {"weight|100.0|NULL|NULL|3"}},
      {"equal dates are ordered by session start, then set creation, then set id",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-03-01T10:00:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-01T08:00:00Z', '2026-03-01', 'x'),
  (3, 1, '2026-03-02T08:00:00Z', '2026-03-02', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, weight_kg, created_at) VALUES
  (1, 1, 1, 1, 100, 'a'), (2, 2, 1, 1, 100, 'a'), (3, 3, 1, 1, 110, 'b'), (4, 3, 1, 2, 120, 'a'),
  (5, 3, 1, 3, 130, 'c'), (6, 3, 1, 4, 130, 'c');
)sql",
       "WHERE record_type = 'weight' ORDER BY id",
       {"weight|100.0|NULL|NULL|2", "weight|120.0|100.0|20.0|4", "weight|130.0|120.0|8.33|5"}},
      {"records are dated noon UTC of the workout date, else the session start",
       R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, workout_date, created_at) VALUES
  (1, 1, '2026-02-28T23:30:00Z', '2026-03-01', 'x'), (2, 1, '2026-03-05T07:15:00Z', NULL, 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, weight_kg, created_at) VALUES
  (1, 1, 1, 1, 100, 'a'), (2, 2, 1, 1, 110, 'a');
)sql",
       "", {}},
  };
  // In the ordering case session 2 starts at 08:00, before session 1 at 10:00, so set 2 takes the
  // 100 kg record and set 1 merely equals it. In session 3 set 4 was created before set 3, so 120
  // comes first and 110 is no record; sets 5 and 6 tie in everything but id, and 5 wins. Sorting
  // that case by record id also checks that records were written in this order.
  for (const RecordCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Connection conn = repaired(kBeforeIntegrity, c.fixture, kIntegrity);
    // The date case has its own columns to check, so it is recognised by its empty expectation. A
    // new case that expects no records at all would need another way to say so.
    if (c.expect.empty()) {
      // Session 1 starts on 28 February but has the workout date 1 March, so its record is dated
      // 2026-03-01T12:00:00Z. Session 2 has no workout date and keeps its start time. The creation
      // time depends on when the test runs, so only its format is checked: the comparison yields 1
      // when the text is already in the form datetime() returns.
      EXPECT_EQ(rows(conn, "SELECT set_id, achieved_at, created_at = datetime(created_at) FROM personal_records "
                           "WHERE record_type = 'weight' ORDER BY id"),
                (std::vector<std::string>{"1|2026-03-01T12:00:00Z|1", "2|2026-03-05T07:15:00Z|1"}));
      // Without this the general comparison below would set the records of this case against an
      // empty list and fail.
      continue;
    }
    EXPECT_EQ(rows(conn, std::string(kRecordColumns) + c.query), c.expect);
  }
}

// The old record is wrong on purpose: it claims 999 kg for set 1, a warm-up of 60 kg that also
// carries the is_pr flag. The rebuild has to discard both and derive everything again from the
// sets.
TEST(MigrationFitness, RecordRebuildReplacesOldRecordsAndMarksExactlyTheirSets) {
  Connection conn = repaired(kBeforeIntegrity, R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x');
INSERT INTO workout_sessions (id, user_id, started_at, created_at) VALUES (1, 1, '2026-03-01T08:00:00Z', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, weight_kg, is_warmup, is_pr, created_at)
VALUES (1, 1, 1, 1, 60, 1, 1, 'a'), (2, 1, 1, 2, 100, 0, 0, 'b');
INSERT INTO personal_records (user_id, exercise_id, record_type, value, set_id, achieved_at, created_at)
VALUES (1, 1, 'weight', 999, 1, 'x', 'x');
)sql",
                             kIntegrity);
  // There is no WHERE clause, so a surviving old row would show up as a second line. Set 2 has a
  // weight but no repetitions, distance or duration, which is why a weight record is all it
  // yields.
  EXPECT_EQ(rows(conn, "SELECT record_type, value, set_id FROM personal_records"),
            std::vector<std::string>{"weight|100.0|2"});
  // The flag must move both ways: set 1 loses a mark it had, and set 2 gains one it lacked.
  EXPECT_EQ(rows(conn, "SELECT id, is_pr FROM workout_sets ORDER BY id"), (std::vector<std::string>{"1|0", "2|1"}));
}

// Each note isolates one step of the tie-break. For note 10, session 1 has two sets and stays
// linked although session 2, with one set, has ended. For note 20 both have one set, so the ended
// session 4 wins. For note 30 neither has sets and both have ended, so the higher id, 6, wins.
TEST(MigrationFitness, DuplicateNoteLinksKeepOneSessionPerUserAndNote) {
  Connection conn = repaired(kBeforeIntegrity, R"sql(
INSERT INTO workout_sessions (id, user_id, note_id, started_at, ended_at, created_at) VALUES
  (1, 1, 10, 'x', NULL, 'x'), (2, 1, 10, 'x', 'y', 'x'),
  (3, 1, 20, 'x', NULL, 'x'), (4, 1, 20, 'x', 'y', 'x'),
  (5, 1, 30, 'x', 'y', 'x'), (6, 1, 30, 'x', 'y', 'x'),
  (7, 1, 40, 'x', NULL, 'x'), (8, 2, 40, 'x', NULL, 'x');
INSERT INTO workout_sets (session_id, exercise_id, set_number, created_at) VALUES
  (1, 1, 1, 'x'), (1, 1, 2, 'x'), (2, 1, 1, 'x'), (3, 1, 1, 'x'), (4, 1, 1, 'x');
)sql",
                             kIntegrity);
  // More sets win; with equal sets the ended session; then the higher id. Other users are not duplicates.
  EXPECT_EQ(rows(conn, "SELECT id, note_id FROM workout_sessions ORDER BY id"),
            (std::vector<std::string>{"1|10", "2|NULL", "3|NULL", "4|20", "5|NULL", "6|30", "7|40", "8|40"}));
  // The losing sessions keep their rows but lose the link, so the recovery table is where the old
  // note id can still be found. It must list just sessions 2, 3 and 5. The detachment time varies
  // between runs, so it is checked for its format alone.
  EXPECT_EQ(rows(conn, "SELECT session_id, user_id, note_id, reason, detached_at = datetime(detached_at) "
                       "FROM workout_session_note_link_recovery ORDER BY session_id"),
            (std::vector<std::string>{"2|1|10|duplicate_note_link_v34|1", "3|1|20|duplicate_note_link_v34|1",
                                      "5|1|30|duplicate_note_link_v34|1"}));
}

// Exercises and records get their owner by different routes: an exercise needs its owned sessions
// to agree, whereas a record follows its own set to one session. Record 2 shows the difference: it
// belongs to auth:b through set 3 and session 2, although its exercise is used by two owners and
// gets none.
TEST(MigrationFitness, OwnerBackFillFollowsSessionsThatAgreeOnOneOwner) {
  Connection conn = repaired(kBeforeOwnership, R"sql(
INSERT INTO workout_sessions (id, user_id, started_at, created_at, owner_key) VALUES
  (1, 1, 'x', 'x', 'auth:a'), (2, 1, 'x', 'x', 'auth:b'), (3, 1, 'x', 'x', ''), (4, 1, 'x', 'x', NULL);
INSERT INTO exercises (id, name, is_custom, created_at) VALUES
  (1, 'used by one owner', 1, 'x'), (2, 'used by two owners', 1, 'x'), (3, 'unused', 1, 'x'),
  (4, 'one owner and an empty key', 1, 'x'), (5, 'built-in', 0, 'x'), (6, 'only unowned sessions', 1, 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at) VALUES
  (1, 1, 1, 1, 'x'), (2, 1, 2, 1, 'x'), (3, 2, 2, 1, 'x'), (4, 1, 4, 1, 'x'), (5, 3, 4, 1, 'x'),
  (6, 1, 5, 1, 'x'), (7, 4, 6, 1, 'x');
INSERT INTO personal_records (id, user_id, exercise_id, record_type, value, set_id, achieved_at, created_at) VALUES
  (1, 1, 1, 'weight', 1, 1, 'x', 'x'), (2, 1, 2, 'weight', 1, 3, 'x', 'x'),
  (3, 1, 2, 'weight', 1, 99, 'x', 'x'), (4, 1, 2, 'weight', 1, NULL, 'x', 'x');
)sql",
                             kOwnership);
  // Exercise 4 is used in session 1, owned by auth:a, and in session 3, whose key is empty. The
  // empty key does not count as a second owner, so auth:a is taken. Exercise 5 is used by auth:a
  // too, but being built-in it must stay unowned.
  EXPECT_EQ(rows(conn, "SELECT name, owner_key FROM exercises ORDER BY id"),
            (std::vector<std::string>{"used by one owner|auth:a", "used by two owners|NULL", "unused|NULL",
                                      "one owner and an empty key|auth:a", "built-in|NULL",
                                      "only unowned sessions|NULL"}));
  // A record takes its set's session owner; one whose set is gone, or that has none, stays without.
  EXPECT_EQ(rows(conn, "SELECT id, owner_key FROM personal_records ORDER BY id"),
            (std::vector<std::string>{"1|auth:a", "2|auth:b", "3|NULL", "4|NULL"}));
}

// One workout session with the sport type the migration should give it. All cases share a single
// database, unlike the record cases above.
struct SportCase {
  // Without a value the session is stored with a NULL name, which leaves the categories to decide.
  std::optional<std::string> name;
  std::vector<std::string> categories;  // of the exercises of the session's sets; "missing" names no exercise
  const char* sport;
};

TEST(MigrationFitness, SportTypeComesFromTheNameThenFromExerciseCategories) {
  // "Brunch" contains "run" yet stays mixed, so a bare substring match would be wrong. When a name
  // mentions two sports the order of the rules decides: hiit before yoga, hyrox before crossfit.
  // SQLite's built-in case folding covers ASCII letters alone, which fits the capital É missing
  // where the lower-case spelling matches. Among categories, olympic with chest is weightlifting,
  // but olympic with running is mixed.
  const SportCase kCases[] = {
      {"Morning Run", {}, "running"},
      {"Brunch", {}, "mixed"},
      {"HIIT and Yoga", {}, "hiit"},
      {"CrossFit Hyrox prep", {}, "hyrox"},
      {"Triathlon swim", {}, "triathlon"},
      {"Course du dimanche", {}, "running"},
      {"Vélo", {}, "mixed"},
      {"HALTÉROPHILIE", {}, "mixed"},
      {"haltérophilie", {}, "weightlifting"},
      {"Mobilité", {}, "mobility"},
      {"Yoga", {"chest"}, "yoga"},
      {std::nullopt, {"cardio"}, "running"},
      {std::nullopt, {"olympic", "chest"}, "weightlifting"},
      {std::nullopt, {"olympic", "running"}, "mixed"},
      {std::nullopt, {"other"}, "mixed"},
      {std::nullopt, {"chest", "other"}, "strength"},
      {"Evening session", {"legs", "glutes"}, "strength"},
      {std::nullopt, {"hyrox", "running"}, "hyrox"},
      {std::nullopt, {"crossfit", "chest"}, "crossfit"},
      {std::nullopt, {"cycling"}, "cycling"},
      {std::nullopt, {"swimming", "other"}, "swimming"},
      {std::nullopt, {"stretching", "mobility"}, "mobility"},
      {std::nullopt, {"running", "missing"}, "running"},
      {std::nullopt, {}, "mixed"},
  };
  // Maps a category to the id of the one exercise that stands for it, shared by all cases that use
  // the category.
  std::map<std::string, int> exercise_ids;
  std::string fixture;
  int set_id = 0;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const SportCase& c = kCases[i];
    // The session id is the case's index plus one, and the final loop relies on this to find its
    // row. Names are pasted between single quotes as they are, so a name with an apostrophe would
    // break the script.
    fixture += fmt::format("INSERT INTO workout_sessions (id, user_id, name, started_at, created_at) "
                           "VALUES ({}, 1, {}, 'x', 'x');\n",
                           i + 1, c.name ? "'" + *c.name + "'" : "NULL");
    for (const std::string& category : c.categories) {
      // This id has no exercise row. Real ids count up from 1, one per distinct category, so they
      // stay far below it.
      int exercise = 999;
      if (category != "missing") {
        // The new id is computed before the insertion, so the first category gets 0 + 1 = 1. For a
        // category already in the map nothing is added and the iterator points to the existing
        // entry with its old id.
        auto [it, added] = exercise_ids.emplace(category, static_cast<int>(exercise_ids.size()) + 1);
        // The exercise row is written on first use only; a second insert would repeat its primary
        // key. It also has to precede the set that refers to it in the script.
        if (added) {
          fixture += fmt::format("INSERT INTO exercises (id, name, category, created_at) VALUES ({}, '{}', '{}', 'x');\n",
                                 it->second, category, category);
        }
        exercise = it->second;
      }
      // Set ids run on across all cases because the sets share one table, so the counter must not
      // restart with each session.
      fixture += fmt::format("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at) "
                             "VALUES ({}, {}, {}, 1, 'x');\n",
                             ++set_id, i + 1, exercise);
    }
  }
  // The whole script is repaired in one migration, so the test also shows that the sets of one
  // session do not affect the type of another.
  Connection conn = repaired(kBeforeSportType, fixture, kSportType);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const SportCase& c = kCases[i];
    // The sessions differ only by number in the database, so the trace prints the name and
    // categories that make up the case.
    SCOPED_TRACE(fmt::format("{} with [{}]", c.name.value_or("no name"), fmt::join(c.categories, ", ")));
    EXPECT_EQ(value(conn, fmt::format("SELECT sport_type FROM workout_sessions WHERE id = {}", i + 1)), c.sport);
  }
}

// Each record probes one condition. A reps record goes when it has a weight (2, at 50 kg) and
// stays when the weight is NULL or 0 (3 and 4). A 1rm record goes for 1, 12 or missing repetitions
// (5, 7, 8) or a running exercise (9), and stays for 5 repetitions (6) or when its exercise does
// not exist (10).
TEST(MigrationFitness, SportTypeMigrationPrunesRecordsTheRulesNoLongerKeep) {
  Connection conn = repaired(kBeforeSportType, R"sql(
INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Bench', 'chest', 'x'), (2, 'Run', 'running', 'x');
INSERT INTO workout_sets (id, session_id, exercise_id, set_number, is_pr, created_at) VALUES
  (1, 1, 1, 1, 1, 'x'), (2, 1, 1, 2, 1, 'x'), (3, 1, 1, 3, 1, 'x');
INSERT INTO personal_records (id, user_id, exercise_id, record_type, value, reps, weight_kg, set_id, achieved_at,
                              created_at) VALUES
  (1, 1, 1, 'volume', 500, 5, 100, 2, 'x', 'x'),
  (2, 1, 1, 'reps', 5, 5, 50, NULL, 'x', 'x'),
  (3, 1, 1, 'reps', 20, 20, NULL, NULL, 'x', 'x'),
  (4, 1, 1, 'reps', 20, 20, 0, NULL, 'x', 'x'),
  (5, 1, 1, '1rm', 100, 1, 100, NULL, 'x', 'x'),
  (6, 1, 1, '1rm', 110, 5, 95, 1, 'x', 'x'),
  (7, 1, 1, '1rm', 120, 12, 80, NULL, 'x', 'x'),
  (8, 1, 1, '1rm', 100, NULL, 100, NULL, 'x', 'x'),
  (9, 1, 2, '1rm', 100, 5, 90, NULL, 'x', 'x'),
  (10, 1, 999, '1rm', 100, 5, 90, NULL, 'x', 'x'),
  (11, 1, 2, 'weight', 100, 5, 100, NULL, 'x', 'x');
)sql",
                             kSportType);
  // The volume record 1 goes as well, whereas record 11, a weight record on the running exercise,
  // stays. The inner query sorts the ids before they are joined into one string.
  EXPECT_EQ(value(conn, "SELECT group_concat(id) FROM (SELECT id FROM personal_records ORDER BY id)"), "3,4,6,10,11");
  // The flags follow the records that remain. Set 1 still has record 6 and keeps its mark, set 2
  // loses it together with record 1, and set 3 was marked without any record pointing to it.
  EXPECT_EQ(rows(conn, "SELECT id, is_pr FROM workout_sets ORDER BY id"),
            (std::vector<std::string>{"1|1", "2|0", "3|0"}));
}

}  // namespace
}  // namespace orlix::db
