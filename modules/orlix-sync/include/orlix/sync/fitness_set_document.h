// One set of a synced workout (the workout document's "sets" list): the exercise it belongs to, where it stands
// in the session, and its measures. Reading checks JSON types only; every measure is optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/sync/exercise_document.h"

namespace orlix::sync {

// Members and the field table in the Record specialization below correspond one to one. A member
// added here without an entry there is neither read nor written. The members that are not
// std::optional are exactly the ones whose keys are required.
struct FitnessSetDocument {
  std::string sync_id;
  ExerciseDocument exercise;
  // The 0 is only the value of a freshly built set: a document without "setNumber" fails to read,
  // so it is never mistaken for set 0.
  std::int32_t set_number = 0;
  // From here on an empty optional means not given, which differs from a given 0.
  std::optional<std::int32_t> block_index;
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;
  std::optional<std::int32_t> reps;
  // Single precision: 22.7 is held as about 22.7000008, so an exact comparison with the double
  // 22.7 fails, while 22.5 is held exactly.
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> rir;
  std::optional<std::string> tempo;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  // Carried independently of speed_kmh, neither being computed from the other here; 300 seconds
  // per kilometre corresponds to 12 km/h.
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
  // Both flags are required keys, so leaving one out is a read error and not a silent false.
  bool is_warmup = false;
  bool is_failed = false;
  std::optional<std::string> notes;
  time::Timestamp created_at;
  std::optional<time::Timestamp> deleted_at;
};

}  // namespace orlix::sync

namespace orlix::json {

// Without object_only, which the note and project records set, a set may also arrive in array
// form, where values are matched by position. Reordering the entries or inserting one in the
// middle therefore changes what such an array means.
template <>
struct Record<sync::FitnessSetDocument> {
  using T = sync::FitnessSetDocument;
  static constexpr std::string_view name = "FitnessSetDocument";
  // Each key is tied to its member only by the pointer beside it; swapping two of the same type,
  // such as the heart rate pair, still compiles.
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      required("exercise", &T::exercise),
      required("setNumber", &T::set_number),
      optional("blockIndex", &T::block_index),
      optional("blockLabel", &T::block_label),
      optional("roundNumber", &T::round_number),
      optional("sequenceNumber", &T::sequence_number),
      optional("reps", &T::reps),
      optional("weightKg", &T::weight_kg),
      optional("rpe", &T::rpe),
      optional("rir", &T::rir),
      optional("tempo", &T::tempo),
      optional("durationSeconds", &T::duration_seconds),
      optional("distanceMeters", &T::distance_meters),
      optional("heightMeters", &T::height_meters),
      optional("paceSecPerKm", &T::pace_sec_per_km),
      optional("speedKmh", &T::speed_kmh),
      optional("splitTimeSeconds", &T::split_time_seconds),
      optional("restSeconds", &T::rest_seconds),
      optional("heartRateAvg", &T::heart_rate_avg),
      optional("heartRateMax", &T::heart_rate_max),
      optional("powerWatts", &T::power_watts),
      optional("calories", &T::calories),
      optional("cadenceRpm", &T::cadence_rpm),
      optional("strokeRate", &T::stroke_rate),
      optional("strokeCount", &T::stroke_count),
      optional("swolf", &T::swolf),
      optional("rowingSpm", &T::rowing_spm),
      optional("dragFactor", &T::drag_factor),
      required("isWarmup", &T::is_warmup),
      required("isFailed", &T::is_failed),
      optional("notes", &T::notes),
      required("createdAt", &T::created_at),
      optional("deletedAt", &T::deleted_at),
  };
};

}  // namespace orlix::json
