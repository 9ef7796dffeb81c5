// The rows of the workout editor of a note, as the front end sends them to `save_note_workout` (members
// "exercises" and "blocks" of its argument "input"). Keys are lower case with underscores. Only JSON types are
// checked here; the command checks the limits of the values it is given.
//   auto exercises = WorkoutEditorExerciseInput::vec_from_value(input["exercises"]);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/convert.h"
#include "orlix/json/record.h"

namespace orlix::workouts {

// One exercise row; an empty name is accepted.
struct WorkoutEditorExerciseInput {
  std::string name;
  std::optional<std::uint32_t> sets;
  std::optional<std::uint32_t> reps;
  std::optional<float> weight_kg;
  std::optional<std::uint32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  std::optional<std::uint32_t> calories;
  std::optional<std::string> notes;

  // The list in the order given. Fails with the first reading failure; a value other than an array fails with
  // invalid type, wanted "a sequence".
  static Result<std::vector<WorkoutEditorExerciseInput>> vec_from_value(const json::Value& value) {
    return json::from_value<std::vector<WorkoutEditorExerciseInput>>(value);
  }
};

// A block of exercises done `rounds` times, such as a circuit.
struct WorkoutEditorBlockInput {
  std::optional<std::string> label;
  std::uint32_t rounds = 0;
  std::vector<WorkoutEditorExerciseInput> items;  // may be empty

  // As WorkoutEditorExerciseInput::vec_from_value, each block with its exercises.
  static Result<std::vector<WorkoutEditorBlockInput>> vec_from_value(const json::Value& value) {
    return json::from_value<std::vector<WorkoutEditorBlockInput>>(value);
  }
};

}  // namespace orlix::workouts

namespace orlix::json {

template <>
struct Record<workouts::WorkoutEditorExerciseInput> {
  using T = workouts::WorkoutEditorExerciseInput;
  static constexpr std::string_view name = "WorkoutEditorExerciseInput";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      optional("sets", &T::sets),
      optional("reps", &T::reps),
      optional("weight_kg", &T::weight_kg),
      optional("duration_seconds", &T::duration_seconds),
      optional("distance_meters", &T::distance_meters),
      optional("height_meters", &T::height_meters),
      optional("calories", &T::calories),
      optional("notes", &T::notes),
  };
};

template <>
struct Record<workouts::WorkoutEditorBlockInput> {
  using T = workouts::WorkoutEditorBlockInput;
  static constexpr std::string_view name = "WorkoutEditorBlockInput";
  static constexpr auto fields = std::tuple{
      optional("label", &T::label),
      required("rounds", &T::rounds),
      required("items", &T::items),
  };
};

}  // namespace orlix::json
