// FitnessError's display texts and the day a workout session counts for.
#include <gtest/gtest.h>

#include <chrono>

#include "orlix/core/testing/zone_scope.h"
#include "orlix/core/timestamp.h"
#include "orlix/fitness/fitness_error.h"
#include "orlix/fitness/workout_session.h"

namespace orlix::fitness {
namespace {

// Pins the text and payload of FitnessError and the choice of day for a workout session. The error
// tests build values through the factory functions, then check the rendered text and the accessors
// that callers branch on. The date test runs one table under two local zones and so separates the
// rules that depend on the machine's zone from those that don't.
TEST(FitnessError, ShowsEachKindWithItsPayload) {
  struct Case {
    FitnessError error;
    std::string_view text;
  };
  const Case kCases[] = {
      {FitnessError::exercise_not_found("Squat"), "Exercise not found: Squat"},
      {FitnessError::session_not_found(42), "Workout session not found: 42"},
      {FitnessError::session_not_found(-7), "Workout session not found: -7"},
      {FitnessError::set_not_found(9'000'000'000), "Set not found: 9000000000"},
      {FitnessError::session_already_ended(), "Session already ended"},
      {FitnessError::no_active_session(), "No active session"},
      {FitnessError::parse("bad date"), "Parse error: bad date"},
      {FitnessError::validation("x"), "Validation error: x"},
      // The database layer's own text already begins with the prefix; it is shown once.
      {FitnessError::database(error::DbError::query("no such table")), "Database error: Query Error: no such table"},
      {FitnessError::database(error::Error::database_message("locked")), "Database error: locked"},
      {FitnessError::database(error::Error::io_message("disk full")), "Database error: IO error: disk full"},
      {FitnessError::core(error::Error::not_found("Note")), "Core error: Not found: Note"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.to_string(), c.text);
  }
}

TEST(FitnessError, KeepsItsPayloadForCallersThatBranch) {
  EXPECT_EQ(FitnessError::session_not_found(42).kind(), FitnessError::Kind::SessionNotFound);
  EXPECT_EQ(FitnessError::session_not_found(42).id(), 42);
  EXPECT_EQ(FitnessError::validation("x").message(), "x");
  const auto db = FitnessError::database(error::DbError::query("q"));
  // inner() and database_error() give pointers, so each is asserted non-null before the next line
  // follows it.
  ASSERT_NE(db.inner(), nullptr);
  ASSERT_NE(db.inner()->database_error(), nullptr);
  EXPECT_EQ(db.inner()->database_error()->detail, "q");
  // A kind that wraps no other error gives null here, so callers must test the pointer first.
  EXPECT_EQ(FitnessError::no_active_session().inner(), nullptr);
}

time::Timestamp instant(std::string_view rfc3339) { return time::parse_rfc3339(rfc3339).value(); }

TEST(EffectiveWorkoutDate, PrefersTheGivenDateThenTheStoredOffsetThenTheLocalZone) {
  using std::chrono::year;
  struct Case {
    std::string_view label;
    std::optional<time::Date> workout_date;
    std::optional<std::int32_t> offset;
    std::string_view started_at;
    time::Date in_paris;
    time::Date in_new_york;
  };
  // Offsets are minutes added to the UTC start: 23:30 plus 120 is 01:30 on 11 March, and 03:00
  // minus 300 is 22:00 on 10 March. Two billion minutes are about 1'388'889 days, which lands in
  // the year 5826. Without an offset Paris, an hour ahead, is already at 00:30 on the 11th.
  const Case kCases[] = {
      {"given date wins over the start", year{2024} / 5 / 1, 120, "2024-04-30T23:00:00Z", year{2024} / 5 / 1,
       year{2024} / 5 / 1},
      {"offset east carries into the next day", std::nullopt, 120, "2024-03-10T23:30:00Z", year{2024} / 3 / 11,
       year{2024} / 3 / 11},
      {"offset west goes back a day", std::nullopt, -300, "2024-03-11T03:00:00Z", year{2024} / 3 / 10,
       year{2024} / 3 / 10},
      {"offset zero is the UTC date", std::nullopt, 0, "2024-03-10T23:30:00Z", year{2024} / 3 / 10,
       year{2024} / 3 / 10},
      {"offset of years is not range-checked", std::nullopt, 2'000'000'000, "2024-03-10T23:30:00Z",
       year{5826} / 11 / 3, year{5826} / 11 / 3},
      {"no offset: the local zone decides", std::nullopt, std::nullopt, "2024-03-10T23:30:00Z", year{2024} / 3 / 11,
       year{2024} / 3 / 10},
  };
  for (const char* zone : {"Europe/Paris", "America/New_York"}) {
    // Declared inside the outer loop, so one zone holds for a whole pass over the table.
    time::testing::ZoneScope scope(zone);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(zone) + ": " + std::string(c.label));
      workout_session::Model session{.workout_date = c.workout_date, .utc_offset_minutes = c.offset,
                                     .started_at = instant(c.started_at)};
      // Wrapped in a string_view to compare the characters; comparing two const char* would
      // compare addresses.
      EXPECT_EQ(session.effective_workout_date(),
                std::string_view(zone) == "Europe/Paris" ? c.in_paris : c.in_new_york);
    }
  }
}

}  // namespace
}  // namespace orlix::fitness
