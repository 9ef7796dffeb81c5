// The session, exercise and personal-record replies written from their rows, byte for byte.
#include "records/fitness_responses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "orlix/json/convert.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so the text must be a valid RFC 3339 time.
time::Timestamp at(std::string_view text) { return *time::parse_rfc3339(text); }

// The user, owner key, time zone, offset, notes and creation time are filled in although no
// expected text has them, which shows that the reply leaves them out. The workout date is
// deliberately not the day of started_at, so the reply must take it from its own column.
fitness::workout_session::Model session_row() {
  return {.id = 4, .user_id = 1, .owner_key = "acct-a", .name = "Legs", .sport_type = fitness::SportType::Hyrox,
          .note_id = 9, .workout_date = std::chrono::year{2024} / 5 / 1, .timezone_id = "Europe/Paris",
          .utc_offset_minutes = 120, .started_at = at("2024-03-10T23:30:00Z"), .duration_seconds = 2700,
          .notes = "not carried", .created_at = at("2024-03-10T23:30:00Z")};
}

TEST(FitnessResponses, OpenAndEndedSessionsWithTheirFractions) {
  struct Case {
    std::string_view name;
    std::chrono::nanoseconds fraction;
    bool ended;
    std::string_view expect;
  };
  // The fraction is written with no digits, three or six, whichever is the fewest that holds it:
  // 0ns gives none, 250ms gives .250 and 1us gives .000001. is_active is true exactly in the case
  // without an end.
  const Case cases[] = {
      {"open", 0ns, false,
       R"({"id":4,"name":"Legs","sport_type":"hyrox","note_id":9,"workout_date":"2024-05-01","started_at":"2024-03-10T23:30:00+00:00","ended_at":null,"duration_seconds":2700,"is_active":true})"},
      {"ended_quarter_second", 250ms, true,
       R"({"id":4,"name":"Legs","sport_type":"hyrox","note_id":9,"workout_date":"2024-05-01","started_at":"2024-03-10T23:30:00.250+00:00","ended_at":"2024-03-11T00:15:00.250+00:00","duration_seconds":2700,"is_active":false})"},
      {"ended_one_microsecond", 1us, true,
       R"({"id":4,"name":"Legs","sport_type":"hyrox","note_id":9,"workout_date":"2024-05-01","started_at":"2024-03-10T23:30:00.000001+00:00","ended_at":"2024-03-11T00:15:00.000001+00:00","duration_seconds":2700,"is_active":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = session_row();
    row.started_at += c.fraction;
    // The end is computed after the start was shifted, so both carry the same fraction.
    // 23:30:00.250 plus 45 minutes also crosses midnight, giving 00:15:00.250 on the next day.
    if (c.ended) row.ended_at = row.started_at + 45min;
    EXPECT_EQ(json::to_text(session_response(row)), c.expect);
  }
  // With just these members set, the missing name, note, date and duration must appear as null
  // keys, not disappear.
  fitness::workout_session::Model bare{.id = 5, .sport_type = fitness::SportType::Strength,
                                       .started_at = at("2024-03-10T23:30:00Z")};
  EXPECT_EQ(json::to_text(session_response(bare)),
            R"({"id":5,"name":null,"sport_type":"strength","note_id":null,"workout_date":null,"started_at":"2024-03-10T23:30:00+00:00","ended_at":null,"duration_seconds":null,"is_active":true})");
}

TEST(FitnessResponses, ExerciseFromARowHasNoAliases) {
  // The catalog id and the owner are set but not written. A row has no aliases to give, so the key
  // is still there with an empty array.
  fitness::exercise::Model row{.id = 12, .name = "Ski Erg", .category = fitness::ExerciseCategory::SkiErg,
                               .equipment = "machine", .catalog_id = "orlix:ski-erg", .user_id = 1,
                               .owner_key = "acct-a"};
  EXPECT_EQ(json::to_text(exercise_response(row)),
            R"({"id":12,"name":"Ski Erg","category":"ski_erg","equipment":"machine","is_custom":false,"aliases":[]})");
  // Clearing the equipment keeps its key with null, and is_custom follows the row's flag, not the
  // catalog id, which is still set.
  row.equipment.reset();
  row.is_custom = true;
  EXPECT_EQ(json::to_text(exercise_response(row)),
            R"({"id":12,"name":"Ski Erg","category":"ski_erg","equipment":null,"is_custom":true,"aliases":[]})");
}

TEST(FitnessResponses, PersonalRecordsUseTheExportNames) {
  // The previous value and the creation time are set but stay out of the reply. Numbers keep
  // single precision in the text, so 116.666664F is written with those digits and not as a longer
  // double, while the whole weight 100 becomes 100.0.
  fitness::personal_record::Model row{.id = 3, .user_id = 1, .owner_key = "acct-a", .exercise_id = 7,
                                      .record_type = fitness::RecordType::OneRm, .value = 116.666664F, .reps = 5,
                                      .weight_kg = 100, .set_id = 42, .previous_value = 110,
                                      .improvement_percent = 6.060606F,
                                      .achieved_at = at("2024-05-01T12:00:00Z"), .created_at = at("2024-06-01T00:00:00Z")};
  EXPECT_EQ(json::to_text(std::vector<PRResponse>{pr_response(row)}),
            R"([{"id":3,"exercise_id":7,"record_type":"onerepmax","value":116.666664,"reps":5,"weight_kg":100.0,"set_id":42,"achieved_at":"2024-05-01T12:00:00+00:00","improvement_percent":6.060606}])");

  // Export names are one lower-case word without underscores, unlike the ski_erg style of
  // categories. They cannot be derived from the enumerator's spelling either: OneRm becomes
  // onerepmax.
  const std::pair<fitness::RecordType, std::string_view> names[] = {
      {fitness::RecordType::OneRm, "onerepmax"},          {fitness::RecordType::Weight, "maxweight"},
      {fitness::RecordType::Reps, "maxreps"},             {fitness::RecordType::Volume, "maxvolume"},
      {fitness::RecordType::FastestTime, "fastesttime"},  {fitness::RecordType::LongestDistance, "longestdistance"},
      {fitness::RecordType::BestPace, "bestpace"},
  };
  for (const auto& [type, name] : names) EXPECT_EQ(record_type_export_name(type), name);
}

}  // namespace
}  // namespace orlix::records
