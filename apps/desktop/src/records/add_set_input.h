// The argument record of add_set (one record) and add_sets (a list): one set to add to a workout session.
//   Outcome<AddSetInput> input = require_arg<AddSetInput>(call, "input");
//   if (auto problem = input->validate()) return CommandError(*problem);
// Read from an object (unknown keys skipped, a key twice refused) or from an array of exactly the 13 values in
// declared order, null standing for an absent optional. Reading checks JSON types only; the ranges (set number,
// block fields, label length, measurements) are checked by fitness::AddSetInput::validate.
#pragma once

#include <tuple>

#include "orlix/fitness/add_set_input.h"
#include "orlix/json/record.h"

namespace orlix::records {

using AddSetInput = fitness::AddSetInput;

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<fitness::AddSetInput> {
  using T = fitness::AddSetInput;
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
