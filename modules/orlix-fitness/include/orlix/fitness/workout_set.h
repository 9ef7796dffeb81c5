// The `workout_sets` table: one set of one exercise within a session. A set fills only the measurements
// that apply to it; every measurement is optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::fitness::workout_set {

// One row as it is read back from the database, with its members in the same order as the columns
// in kMapping. A new column needs a member here and a field there, and one in NewWorkoutSet too
// when callers may supply it on insert.
struct Model {
  std::int64_t id = 0;
  std::int64_t session_id = 0;
  std::int64_t exercise_id = 0;
  // Chosen by the caller and not the row order of list_sets, which goes by `created_at`;
  // list_sets_for_sessions sorts by this number within a session.
  std::int32_t set_number = 0;
  std::optional<std::int32_t> block_index;  // a block is a group of exercises done in rounds
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;  // position within the round
  std::optional<std::int32_t> reps;
  // Zero and absent differ: validate_set_values accepts 0 kg as a value, while update_set given no
  // weight clears the column.
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> rir;
  std::optional<std::string> tempo;
  std::optional<std::int32_t> duration_seconds;  // 32-bit here, 64-bit on the session
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  std::optional<std::int32_t> pace_sec_per_km;
  std::optional<float> speed_kmh;
  std::optional<std::int32_t> split_time_seconds;
  std::optional<std::int32_t> rest_seconds;
  std::optional<std::int32_t> heart_rate_avg;
  std::optional<std::int32_t> heart_rate_max;
  std::optional<std::int32_t> power_watts;
  std::optional<std::int32_t> calories;
  std::optional<std::int32_t> cadence_rpm;
  std::optional<std::int32_t> stroke_rate;
  std::optional<std::int32_t> stroke_count;
  std::optional<std::int32_t> swolf;
  std::optional<std::int32_t> rowing_spm;
  std::optional<std::int32_t> drag_factor;
  bool is_warmup = false;
  // Absent from NewWorkoutSet and WorkoutSetChanges: add_set stores false and update_set leaves
  // the column alone.
  bool is_pr = false;
  bool is_failed = false;
  std::optional<std::string> notes;
  // Taken from the clock handed to add_set, and the sort key of list_sets.
  time::Timestamp created_at;

  // Compares every member, `id` and `created_at` included, so two sets with the same measurements
  // are still different rows. A NaN in a float member makes a row unequal even to its own copy.
  friend bool operator==(const Model&, const Model&) = default;
};

// Ties column names to members by hand. Many neighbours share a type, such as `stroke_rate` and
// `stroke_count`, so a swapped pair would compile and store values in the wrong column.
inline constexpr db::Mapping kMapping{
    "workout_sets",
    db::key("id", &Model::id),
    db::field("session_id", &Model::session_id),
    db::field("exercise_id", &Model::exercise_id),
    db::field("set_number", &Model::set_number),
    db::field("block_index", &Model::block_index),
    db::field("block_label", &Model::block_label),
    db::field("round_number", &Model::round_number),
    db::field("sequence_number", &Model::sequence_number),
    db::field("reps", &Model::reps),
    db::field("weight_kg", &Model::weight_kg),
    db::field("rpe", &Model::rpe),
    db::field("rir", &Model::rir),
    db::field("tempo", &Model::tempo),
    db::field("duration_seconds", &Model::duration_seconds),
    db::field("distance_meters", &Model::distance_meters),
    db::field("height_meters", &Model::height_meters),
    db::field("pace_sec_per_km", &Model::pace_sec_per_km),
    db::field("speed_kmh", &Model::speed_kmh),
    db::field("split_time_seconds", &Model::split_time_seconds),
    db::field("rest_seconds", &Model::rest_seconds),
    db::field("heart_rate_avg", &Model::heart_rate_avg),
    db::field("heart_rate_max", &Model::heart_rate_max),
    db::field("power_watts", &Model::power_watts),
    db::field("calories", &Model::calories),
    db::field("cadence_rpm", &Model::cadence_rpm),
    db::field("stroke_rate", &Model::stroke_rate),
    db::field("stroke_count", &Model::stroke_count),
    db::field("swolf", &Model::swolf),
    db::field("rowing_spm", &Model::rowing_spm),
    db::field("drag_factor", &Model::drag_factor),
    db::field("is_warmup", &Model::is_warmup),
    db::field("is_pr", &Model::is_pr),
    db::field("is_failed", &Model::is_failed),
    db::field("notes", &Model::notes),
    db::field("created_at", &Model::created_at),
};

}  // namespace orlix::fitness::workout_set
