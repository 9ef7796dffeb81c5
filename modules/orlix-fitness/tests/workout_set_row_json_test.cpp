/*
 * Checks the JSON text of a workout set against complete expected strings, so key order, number
 * format and the nulls written for absent values are all fixed. Both tests build their rows from
 * one minimal set and change only what they are about. The golden test covers the two extremes, no
 * optional value and every one, and a weight that JSON cannot express; the other shows that the
 * text follows the row's values.
 */
#include "orlix/fitness/workout_set_row_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace orlix::fitness {
namespace {

using namespace std::chrono_literals;

// Fills the required fields only; the optional ones stay empty and must appear as null, not be
// left out. Seven hours after midnight on 2025-01-02 gives the expected "2025-01-02T07:00:00Z".
workout_set::Model minimal_set() {
  return workout_set::Model{.id = 11, .session_id = 2, .exercise_id = 3, .set_number = 1,
                            .created_at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 2} + 7h)};
}

TEST(WorkoutSetRowJson, GoldenTexts) {
  struct Case {
    const char* name;
    workout_set::Model row;
    const char* expected;
  };
  workout_set::Model full = minimal_set();
  full.block_index = 1;
  full.block_label = "A";
  full.round_number = 2;
  full.sequence_number = 3;
  full.reps = 10;
  // The float values used here have exact binary forms, so their text is short: 72.5 stays 72.5.
  // Whole floats keep a decimal, 1000.0 and 12.0, while integers such as reps have none.
  full.weight_kg = 72.5F;
  full.rpe = 8.5F;
  full.rir = 2;
  full.tempo = "3-1-1";
  full.duration_seconds = 60;
  full.distance_meters = 1000.0F;
  full.height_meters = 0.5F;
  full.pace_sec_per_km = 300;
  full.speed_kmh = 12.0F;
  full.split_time_seconds = 120;
  full.rest_seconds = 90;
  full.heart_rate_avg = 140;
  full.heart_rate_max = 170;
  full.power_watts = 250;
  full.calories = 15;
  full.cadence_rpm = 85;
  full.stroke_rate = 24;
  full.stroke_count = 40;
  full.swolf = 35;
  full.rowing_spm = 26;
  full.drag_factor = 120;
  full.is_warmup = true;
  full.is_pr = true;
  full.is_failed = true;
  full.notes = "felt good";

  workout_set::Model nan_weight = minimal_set();
  // JSON has no number for NaN, so it must come out as null, just like an absent weight.
  nan_weight.weight_kg = std::numeric_limits<float>::quiet_NaN();

  const Case cases[] = {
      {"only_required_values", minimal_set(),
       R"({"id":11,"session_id":2,"exercise_id":3,"set_number":1,"block_index":null,"block_label":null,)"
       R"("round_number":null,"sequence_number":null,"reps":null,"weight_kg":null,"rpe":null,"rir":null,"tempo":null,)"
       R"("duration_seconds":null,"distance_meters":null,"height_meters":null,"pace_sec_per_km":null,"speed_kmh":null,)"
       R"("split_time_seconds":null,"rest_seconds":null,"heart_rate_avg":null,"heart_rate_max":null,"power_watts":null,)"
       R"("calories":null,"cadence_rpm":null,"stroke_rate":null,"stroke_count":null,"swolf":null,"rowing_spm":null,)"
       R"("drag_factor":null,"is_warmup":false,"is_pr":false,"is_failed":false,"notes":null,)"
       R"("created_at":"2025-01-02T07:00:00Z"})"},
      {"every_value_present", full,
       R"({"id":11,"session_id":2,"exercise_id":3,"set_number":1,"block_index":1,"block_label":"A",)"
       R"("round_number":2,"sequence_number":3,"reps":10,"weight_kg":72.5,"rpe":8.5,"rir":2,"tempo":"3-1-1",)"
       R"("duration_seconds":60,"distance_meters":1000.0,"height_meters":0.5,"pace_sec_per_km":300,"speed_kmh":12.0,)"
       R"("split_time_seconds":120,"rest_seconds":90,"heart_rate_avg":140,"heart_rate_max":170,"power_watts":250,)"
       R"("calories":15,"cadence_rpm":85,"stroke_rate":24,"stroke_count":40,"swolf":35,"rowing_spm":26,)"
       R"("drag_factor":120,"is_warmup":true,"is_pr":true,"is_failed":true,"notes":"felt good",)"
       R"("created_at":"2025-01-02T07:00:00Z"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole text, so a new, renamed or moved key means changing both expected
    // strings.
    EXPECT_EQ(workout_set_row_json(c.row), c.expected);
  }
  // Looks only for the weight's fragment, since the rest of the row equals the minimal case.
  EXPECT_NE(workout_set_row_json(nan_weight).find(R"("weight_kg":null,)"), std::string::npos);
}

TEST(WorkoutSetRowJson, ChangingOneValueChangesTheText) {
  workout_set::Model a = minimal_set();
  a.rest_seconds = 90;
  // Copied after rest_seconds is set, so both rows start out equal and the change from 90 to 91 is
  // their only difference.
  workout_set::Model b = a;
  EXPECT_EQ(workout_set_row_json(a), workout_set_row_json(b));
  b.rest_seconds = 91;
  EXPECT_NE(workout_set_row_json(a), workout_set_row_json(b));
}

}  // namespace
}  // namespace orlix::fitness
