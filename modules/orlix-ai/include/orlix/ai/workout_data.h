// A training session as the note extraction reports it: the exercises as a flat list of totals (kept even when
// blocks are given) and, for circuits, blocks whose items are done once per round, in order. Read as null (no
// workout) or one WorkoutData from the cloud extraction reply, the language model's extraction and a note's
// stored metadata. Nothing is checked beyond the JSON shape: names, dates and notes are free text, counts are
// unsigned 32-bit integers and measures 32-bit floats, with no range or plausibility check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"
#include "orlix/json/value.h"

namespace orlix::ai {

// The effort the athlete reported.
enum class PerceivedEffort { Easy, Moderate, Hard, Max };

// One exercise of the flat list, with its totals.
struct ExerciseData {
  std::string name;
  std::optional<std::uint32_t> sets;
  std::optional<std::uint32_t> reps;
  std::optional<float> weight_kg;
  std::optional<std::uint32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  std::optional<std::uint32_t> calories;
  std::optional<std::string> notes;
};

// One exercise of a block, done once in every round. It has no set count, and names its exercise `exercise`.
struct WorkoutItem {
  std::string exercise;
  std::optional<std::uint32_t> reps;
  std::optional<float> weight_kg;
  std::optional<std::uint32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  std::optional<std::uint32_t> calories;
  std::optional<std::string> notes;
};

// A circuit repeated `rounds` times.
struct WorkoutBlock {
  std::optional<std::string> label;
  std::optional<std::uint32_t> rounds;
  std::vector<WorkoutItem> items;
};

struct WorkoutData {
  std::vector<ExerciseData> exercises;
  std::vector<WorkoutBlock> blocks;
  std::optional<std::uint32_t> duration_minutes;
  std::optional<PerceivedEffort> perceived_effort;
  std::optional<std::string> workout_date;

  // The workout as a JSON tree (keys in ascending order when written): every key of every record present,
  // lists as arrays, absent values and measures that are not finite as null, 32-bit measures widened.
  static json::Value serialize(const WorkoutData& workout);
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::PerceivedEffort> {
  static constexpr std::string_view names[] = {"easy", "moderate", "hard", "max"};
};

template <>
struct Record<ai::ExerciseData> {
  using T = ai::ExerciseData;
  static constexpr std::string_view name = "ExerciseData";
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
struct Record<ai::WorkoutItem> {
  using T = ai::WorkoutItem;
  static constexpr std::string_view name = "WorkoutItem";
  static constexpr auto fields = std::tuple{
      required("exercise", &T::exercise),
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
struct Record<ai::WorkoutBlock> {
  using T = ai::WorkoutBlock;
  static constexpr std::string_view name = "WorkoutBlock";
  static constexpr auto fields = std::tuple{
      optional("label", &T::label),
      optional("rounds", &T::rounds),
      required("items", &T::items),
  };
};

template <>
struct Record<ai::WorkoutData> {
  using T = ai::WorkoutData;
  static constexpr std::string_view name = "WorkoutData";
  static constexpr auto fields = std::tuple{
      required("exercises", &T::exercises),
      defaulted("blocks", &T::blocks),
      optional("duration_minutes", &T::duration_minutes),
      optional("perceived_effort", &T::perceived_effort),
      optional("workout_date", &T::workout_date),
  };
};

}  // namespace orlix::json
