// A workout set as the UI receives it: every column of the set row except session_id and created_at, with the
// same names, types and values.
//   std::vector<SetResponse> sets = commands::collect_set_responses(std::move(rows));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/fitness/workout_set.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct SetResponse {
  std::int64_t id = 0;
  std::int64_t exercise_id = 0;
  std::int32_t set_number = 0;
  std::optional<std::int32_t> block_index;
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> rir;
  std::optional<std::string> tempo;
  std::optional<std::int32_t> duration_seconds;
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
  bool is_pr = false;
  bool is_failed = false;
  std::optional<std::string> notes;
};

SetResponse set_response(fitness::workout_set::Model row);

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::SetResponse> {
  using T = records::SetResponse;
  static constexpr std::string_view name = "SetResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("exercise_id", &T::exercise_id),
      required("set_number", &T::set_number),
      optional("block_index", &T::block_index),
      optional("block_label", &T::block_label),
      optional("round_number", &T::round_number),
      optional("sequence_number", &T::sequence_number),
      optional("reps", &T::reps),
      optional("weight_kg", &T::weight_kg),
      optional("rpe", &T::rpe),
      optional("rir", &T::rir),
      optional("tempo", &T::tempo),
      optional("duration_seconds", &T::duration_seconds),
      optional("distance_meters", &T::distance_meters),
      optional("height_meters", &T::height_meters),
      optional("pace_sec_per_km", &T::pace_sec_per_km),
      optional("speed_kmh", &T::speed_kmh),
      optional("split_time_seconds", &T::split_time_seconds),
      optional("rest_seconds", &T::rest_seconds),
      optional("heart_rate_avg", &T::heart_rate_avg),
      optional("heart_rate_max", &T::heart_rate_max),
      optional("power_watts", &T::power_watts),
      optional("calories", &T::calories),
      optional("cadence_rpm", &T::cadence_rpm),
      optional("stroke_rate", &T::stroke_rate),
      optional("stroke_count", &T::stroke_count),
      optional("swolf", &T::swolf),
      optional("rowing_spm", &T::rowing_spm),
      optional("drag_factor", &T::drag_factor),
      required("is_warmup", &T::is_warmup),
      required("is_pr", &T::is_pr),
      required("is_failed", &T::is_failed),
      optional("notes", &T::notes),
  };
};

}  // namespace orlix::json
