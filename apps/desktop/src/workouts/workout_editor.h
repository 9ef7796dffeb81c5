// The workout editor's form as save_note_workout receives it, its checks against fixed limits and its
// conversion into the workout record that AI extraction also produces. No database work.
//   auto workout = workout_data_from_editor(input);   // WorkoutResult<ai::WorkoutData>
//   if (!workout) return workout.error();   // Invalid, e.g. "Reps must be between 1 and 10000"
// Every failure is Invalid, with the user-facing text of the first failing check, without a prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "workouts/workout_failure.h"
#include "workouts/workout_editor_input.h"
#include "orlix/ai/workout_data.h"
#include "orlix/json/record.h"

namespace orlix::workouts {

// The argument `input` of save_note_workout.
struct SaveNoteWorkoutInput {
  std::int64_t note_id = 0;
  std::optional<std::string> session_name;
  std::string workout_date;  // "YYYY-MM-DD", white space around allowed
  std::optional<std::uint32_t> duration_minutes;
  std::optional<std::string> perceived_effort;  // "easy", "moderate", "hard" or "max"
  std::vector<WorkoutEditorExerciseInput> exercises;
  std::vector<WorkoutEditorBlockInput> blocks;
};

inline constexpr std::uint32_t kMaxEditorExercises = 120;
inline constexpr std::uint32_t kMaxEditorSets = 50;

// The first failing check of one row (name, sets, reps, weight, duration, distance, height, calories), or none.
std::optional<std::string> validate_editor_exercise(const WorkoutEditorExerciseInput& row);

// Checks the form (date, duration, exercise count before any row, rows, circuits, then the effort) and
// converts it: names and notes trimmed, notes cut to 500 characters and labels to 80, `sets` 1 when absent,
// the date written back as "YYYY-MM-DD".
WorkoutResult<ai::WorkoutData> workout_data_from_editor(const SaveNoteWorkoutInput& input);

}  // namespace orlix::workouts

namespace orlix::json {

template <>
struct Record<workouts::SaveNoteWorkoutInput> {
  using T = workouts::SaveNoteWorkoutInput;
  static constexpr std::string_view name = "SaveNoteWorkoutInput";
  static constexpr auto fields = std::tuple{
      required("note_id", &T::note_id),
      optional("session_name", &T::session_name),
      required("workout_date", &T::workout_date),
      optional("duration_minutes", &T::duration_minutes),
      optional("perceived_effort", &T::perceived_effort),
      required("exercises", &T::exercises),
      required("blocks", &T::blocks),
  };
};

}  // namespace orlix::json
