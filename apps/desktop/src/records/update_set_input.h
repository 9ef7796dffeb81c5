// The argument `input` of update_set: the set and its new measurements. Every measurement is written as
// given, an absent (or null) one clearing its column; snake_case keys, unknown keys skipped, a key twice
// refused. Ranges are checked by fitness::validate_set_values.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct UpdateSetInput {
  std::int64_t set_id = 0;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  bool is_warmup = false;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::UpdateSetInput> {
  using T = records::UpdateSetInput;
  static constexpr std::string_view name = "UpdateSetInput";
  static constexpr auto fields = std::tuple{
      required("set_id", &T::set_id),       optional("reps", &T::reps),
      optional("weight_kg", &T::weight_kg), optional("rpe", &T::rpe),
      optional("duration_seconds", &T::duration_seconds), optional("distance_meters", &T::distance_meters),
      required("is_warmup", &T::is_warmup),
  };
};

}  // namespace orlix::json
