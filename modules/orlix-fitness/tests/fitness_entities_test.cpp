// The four fitness records against the migrated fitness tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "entity_test_support.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::fitness {
namespace {

using db::testing::at;
using db::testing::exec;
using db::testing::expect_round_trip;
using db::testing::mapped_columns;
using db::testing::migrated_memory;
using db::testing::read_outcome;
using db::testing::schema_columns;
using db::testing::value;

// Checks the four fitness mappings against a freshly migrated in-memory database. The first test
// compares mapped columns with the schema's and then sends full and sparse records through each
// mapping; the second stores the enumeration values and looks at the raw text in the table. The
// last writes rows by plain SQL, so that it can plant text the mappings would not write, and
// expects the exact error text. The tests share the fixture's connection member but not its rows,
// since each test gets its own fixture object.
const time::Timestamp kT0 = at("2026-07-19T08:05:03+00:00");
// The three instants fall in the same second and differ only in the fraction: none, milliseconds,
// and nine digits. A column that rounded or cut the fraction would still pass with kT0 but fail
// with kT2.
const time::Timestamp kT1 = at("2026-07-19T08:05:03.120+00:00");
const time::Timestamp kT2 = at("2026-07-19T08:05:03.123456789+00:00");

class FitnessEntityTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this runs the migrations again each time.
  // That is why the tests can reuse ids such as 1 and 100 without colliding.
  db::Connection conn_ = migrated_memory();
};

TEST_F(FitnessEntityTest, EachRecordMapsEveryColumnAndReadsBackWhatItWrote) {
  // The column comparison comes before the round trips because they can't replace it: a schema
  // column that the mapping leaves out has no model field, so no written value would be seen to go
  // missing.
  EXPECT_EQ(mapped_columns(exercise::kMapping.table()), schema_columns(conn_, "exercises"));
  EXPECT_EQ(mapped_columns(workout_session::kMapping.table()), schema_columns(conn_, "workout_sessions"));
  EXPECT_EQ(mapped_columns(workout_set::kMapping.table()), schema_columns(conn_, "workout_sets"));
  EXPECT_EQ(mapped_columns(personal_record::kMapping.table()), schema_columns(conn_, "personal_records"));

  // In each pair of records the first fills the optional columns and the second leaves them unset,
  // so both a stored value and an absent one have to survive the trip.
  expect_round_trip(conn_, exercise::kMapping,
                    exercise::Model{.id = 100, .name = "Back squat", .category = ExerciseCategory::SkiErg,
                                    .equipment = "barbell", .catalog_id = "orlix:back-squat", .is_custom = true,
                                    .user_id = 1, .owner_key = "acct-1", .created_at = kT2});
  expect_round_trip(conn_, exercise::kMapping,
                    exercise::Model{.id = 101, .name = "Plank", .category = ExerciseCategory::Core, .created_at = kT0});

  // The values are chosen to disagree with one another. The workout date is the day before the
  // start, and the offset of -300 minutes is not one that Paris uses, so a mapping that derived
  // one column from another would fail. The duration of 5'000'000'000 is above 2'147'483'647 and
  // needs a 64-bit column and field.
  expect_round_trip(conn_, workout_session::kMapping,
                    workout_session::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .name = "Legs",
                                           .sport_type = SportType::Weightlifting, .note_id = 9,
                                           .workout_date = std::chrono::year{2026} / 7 / 18,
                                           .timezone_id = "Europe/Paris", .utc_offset_minutes = -300,
                                           .started_at = kT0, .ended_at = kT1, .duration_seconds = 5'000'000'000,
                                           .notes = "heavy", .created_at = kT2});
  expect_round_trip(conn_, workout_session::kMapping,
                    workout_session::Model{.id = 101, .user_id = 1, .sport_type = SportType::Other,
                                           .started_at = kT0, .created_at = kT0});

  // Neighbouring numeric fields hold different values, so a mapping that swapped two of them would
  // not read back an equal record. The fractions 102.5, 8.5, 400.25, 0.75 and 12.5 are exact in
  // binary, which leaves rounding out of the comparison.
  expect_round_trip(
      conn_, workout_set::kMapping,
      workout_set::Model{.id = 100, .session_id = 100, .exercise_id = 100, .set_number = 1, .block_index = 2,
                         .block_label = "A", .round_number = 3, .sequence_number = 4, .reps = 5, .weight_kg = 102.5F,
                         .rpe = 8.5F, .rir = 2, .tempo = "3-1-1", .duration_seconds = 60, .distance_meters = 400.25F,
                         .height_meters = 0.75F, .pace_sec_per_km = 300, .speed_kmh = 12.5F,
                         .split_time_seconds = 90, .rest_seconds = 120, .heart_rate_avg = 150, .heart_rate_max = 180,
                         .power_watts = 250, .calories = 30, .cadence_rpm = 85, .stroke_rate = 28,
                         .stroke_count = 40, .swolf = 35, .rowing_spm = 26, .drag_factor = 120, .is_warmup = true,
                         .is_pr = true, .is_failed = true, .notes = "grind", .created_at = kT1});
  {
    SCOPED_TRACE("a set with only its required columns has every measurement absent");
    expect_round_trip(conn_, workout_set::kMapping,
                      workout_set::Model{.id = 101, .session_id = 100, .exercise_id = 100, .set_number = 2,
                                         .created_at = kT0});
  }

  // The percentage agrees with the two values: (140 - 135) / 135 is 0.037037, or 3.7037 percent.
  // It isn't exact in binary, but a float widened to double and narrowed again gives the same
  // float.
  expect_round_trip(conn_, personal_record::kMapping,
                    personal_record::Model{.id = 100, .user_id = 1, .owner_key = "acct-1", .exercise_id = 100,
                                           .record_type = RecordType::OneRm, .value = 140.0F, .reps = 1,
                                           .weight_kg = 140.0F, .set_id = 100, .previous_value = 135.0F,
                                           .improvement_percent = 3.7037F, .achieved_at = kT1, .created_at = kT2});
  expect_round_trip(conn_, personal_record::kMapping,
                    personal_record::Model{.id = 101, .user_id = 1, .exercise_id = 100,
                                           .record_type = RecordType::BestPace, .value = 290.0F, .achieved_at = kT0,
                                           .created_at = kT0});
}

// Each value of the three enumerations is written as its key and read back as itself.
TEST_F(FitnessEntityTest, EveryEnumerationKeyIsStoredAndReadBack) {
  // One counter runs through all three loops, so ids go on from table to table: sports take 1 to
  // 13, categories 14 to 34 and record kinds 35 to 41.
  std::int64_t id = 0;
  for (const auto& e : kSportTypeTexts.entries) {
    SCOPED_TRACE(e.text);
    auto stored = workout_session::kMapping.insert(
        conn_, workout_session::kMapping.change_set_of(
                   workout_session::Model{.id = ++id, .user_id = 1, .sport_type = e.value, .started_at = kT0,
                                          .created_at = kT0}));
    // Has to be an assertion that ends the test, since the next line reads through the result and
    // a failed insert holds no record.
    ASSERT_TRUE(stored) << stored.error().to_string();
    EXPECT_EQ(stored->sport_type, e.value);
    // Reads the column without the mapping. A mapping that wrote a wrong key and decoded the same
    // wrong key would pass the check above, but not this one.
    EXPECT_EQ(value(conn_, fmt::format("SELECT sport_type FROM workout_sessions WHERE id = {}", id)), e.text);
  }
  for (const auto& e : kExerciseCategoryTexts.entries) {
    SCOPED_TRACE(e.text);
    auto stored = exercise::kMapping.insert(
        conn_, exercise::kMapping.change_set_of(
                   exercise::Model{.id = ++id, .name = std::string(e.text), .category = e.value, .created_at = kT0}));
    ASSERT_TRUE(stored) << stored.error().to_string();
    EXPECT_EQ(stored->category, e.value);
    EXPECT_EQ(value(conn_, fmt::format("SELECT category FROM exercises WHERE id = {}", id)), e.text);
  }
  for (const auto& e : kRecordTypeTexts.entries) {
    SCOPED_TRACE(e.text);
    auto stored = personal_record::kMapping.insert(
        conn_, personal_record::kMapping.change_set_of(personal_record::Model{
                   .id = ++id, .user_id = 1, .exercise_id = 1, .record_type = e.value, .value = 1.0F,
                   .achieved_at = kT0, .created_at = kT0}));
    ASSERT_TRUE(stored) << stored.error().to_string();
    EXPECT_EQ(stored->record_type, e.value);
    EXPECT_EQ(value(conn_, fmt::format("SELECT record_type FROM personal_records WHERE id = {}", id)), e.text);
  }
  // The loops follow whatever the tables contain, so they would pass just as well with an entry
  // missing. The fixed counts make a dropped or added value show up here.
  EXPECT_EQ(kSportTypeTexts.entries.size(), 13u);
  EXPECT_EQ(kExerciseCategoryTexts.entries.size(), 21u);
  EXPECT_EQ(kRecordTypeTexts.entries.size(), 7u);
  // This key starts with a digit, so it can't be spelt like its enumerator, and the text table has
  // to supply it.
  EXPECT_EQ(db::enum_text(RecordType::OneRm), "1rm");
}

TEST_F(FitnessEntityTest, RowsThatCannotBeRead) {
  // The timestamps are written with a space and no zone, unlike the form used for kT0. The case
  // that expects "ok" shows that the session mapping accepts this form too.
  exec(conn_,
       "INSERT INTO exercises (id, name, category, created_at) VALUES (1, 'Row', 'rowing', '2026-07-19 08:05:03');"
       "INSERT INTO workout_sessions (id, user_id, sport_type, started_at, created_at)"
       "  VALUES (1, 1, 'strength', '2026-07-19 08:05:03', '2026-07-19 08:05:03');"
       "INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at)"
       "  VALUES (1, 1, 1, 1, '2026-07-19 08:05:03');"
       "INSERT INTO personal_records (id, user_id, exercise_id, record_type, value, achieved_at, created_at)"
       "  VALUES (1, 1, 1, '1rm', 100.0, '2026-07-19 08:05:03', '2026-07-19 08:05:03');");
  using Read = std::string (*)(db::Connection&, std::string_view);
  struct Case {
    const char* name;
    std::string_view setup;  // run before the read; "" for none
    // A plain function pointer, which the lambdas can convert to because they capture nothing. It
    // lets cases for four different mapping types sit in one table.
    Read read;
    std::string_view sql;
    std::string expect;
  };
  // The order of the cases matters, as they share one database and an UPDATE stays in force. The
  // first two leave a bad sport behind; the third puts 'strength' back, and the session case after
  // it relies on that to fail on started_at alone.
  const Case kCases[] = {
      {"a sport in capitals", "UPDATE workout_sessions SET sport_type = 'Strength'",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, workout_session::kMapping, q); },
       "SELECT * FROM workout_sessions",
       "Database error: Type Error: unexpected value for SportType enum: Strength"},
      {"a sport with a trailing space", "UPDATE workout_sessions SET sport_type = 'strength '",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, workout_session::kMapping, q); },
       "SELECT * FROM workout_sessions",
       "Database error: Type Error: unexpected value for SportType enum: strength "},
      {"a session with no explicit workout date", "UPDATE workout_sessions SET sport_type = 'strength'",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, workout_session::kMapping, q); },
       "SELECT * FROM workout_sessions", "ok"},
      {"a session with no start", "",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, workout_session::kMapping, q); },
       "SELECT id, user_id, sport_type, NULL AS started_at, created_at FROM workout_sessions",
       "Database error: Type Error: A null value was encountered while decoding started_at"},
      {"a category spelt differently", "UPDATE exercises SET category = 'ski-erg'",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, exercise::kMapping, q); },
       "SELECT * FROM exercises", "Database error: Type Error: unexpected value for ExerciseCategory enum: ski-erg"},
      {"a record kind in capitals", "UPDATE personal_records SET record_type = '1RM'",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, personal_record::kMapping, q); },
       "SELECT * FROM personal_records", "Database error: Type Error: unexpected value for RecordType enum: 1RM"},
      {"a set with no warm-up flag", "",
       [](db::Connection& c, std::string_view q) { return read_outcome(c, workout_set::kMapping, q); },
       "SELECT id, session_id, exercise_id, set_number, NULL AS is_warmup, is_pr, is_failed, created_at"
       " FROM workout_sets",
       "Database error: Type Error: A null value was encountered while decoding is_warmup"},
      {"a set read under a prefix", "",
       [](db::Connection& c, std::string_view q) {
         // Steps the statement by hand because the read needs a column prefix, which the other
         // cases don't pass. The query leaves created_at without the prefix; optional columns such
         // as reps are missing as well, yet the expected error names only B_created_at.
         auto st = c.prepare(q);
         if (!st) return st.error().to_string();
         auto row = st->step();
         // Tests the outer result before looking inside it: a failed step has no inner value to
         // test. The explicit std::string gives this return the same type as the others, which a
         // lambda with a deduced return type requires.
         if (!row || !*row) return std::string("no row");
         return db::testing::outcome(workout_set::kMapping.read(**row, "B_"));
       },
       "SELECT id AS B_id, session_id AS B_session_id, exercise_id AS B_exercise_id, set_number AS B_set_number,"
       " is_warmup AS B_is_warmup, is_pr AS B_is_pr, is_failed AS B_is_failed, created_at FROM workout_sets",
       "Database error: Query Error: no column named \"B_created_at\" in the result"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Has to run before the read on the same connection, and what it changes is not undone for
    // later cases.
    if (!c.setup.empty()) exec(conn_, c.setup);
    EXPECT_EQ(c.read(conn_, c.sql), c.expect);
  }
}

}  // namespace
}  // namespace orlix::fitness
