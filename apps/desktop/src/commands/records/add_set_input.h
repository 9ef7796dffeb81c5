// The argument record of add_set (one record) and add_sets (a list): one set to add to a workout session.
//   Outcome<AddSetInput> input = require_arg<AddSetInput>(call, "input");
// Read from an object (unknown keys skipped, a key twice refused) or from an array of exactly the 13 values in
// declared order, null standing for an absent optional. The ranges (set number, block fields, label length)
// are checked afterwards by the fitness commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::commands {

struct AddSetInput {
  std::int64_t session_id = 0;
  std::int64_t exercise_id = 0;
  std::int32_t set_number = 0;
  std::optional<std::int32_t> block_index;
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  bool is_warmup = false;
};

}  // namespace orlix::commands

namespace orlix::json {

template <>
struct Record<commands::AddSetInput> {
  using T = commands::AddSetInput;
  static constexpr std::string_view name = "AddSetInput";
  static constexpr auto fields = std::tuple{
      required("session_id", &T::session_id),
      required("exercise_id", &T::exercise_id),
      required("set_number", &T::set_number),
      optional("block_index", &T::block_index),
      optional("block_label", &T::block_label),
      optional("round_number", &T::round_number),
      optional("sequence_number", &T::sequence_number),
      optional("reps", &T::reps),
      optional("weight_kg", &T::weight_kg),
      optional("rpe", &T::rpe),
      optional("duration_seconds", &T::duration_seconds),
      optional("distance_meters", &T::distance_meters),
      required("is_warmup", &T::is_warmup),
  };
};

}  // namespace orlix::json
