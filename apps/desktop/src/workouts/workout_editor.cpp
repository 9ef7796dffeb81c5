/*
 * Turns the workout editor's form into workout data, or into the message for the first problem
 * found. workout_data_from_editor checks the date, duration and counts, then every row through
 * validate_editor_exercise, and only then converts rows and blocks. The converters do no range
 * checks of their own and rely on that order. Nothing here touches the database.
 */
#include "workouts/workout_editor.h"

#include <cmath>
#include <fmt/format.h>

#include "workouts/fitness_text.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::workouts {
namespace {

// Names above this limit are refused, while notes and block labels are cut to the two limits below
// without an error.
constexpr std::size_t kMaxNameCharacters = 120;
constexpr std::size_t kKeptNoteCharacters = 500;
constexpr std::size_t kKeptLabelCharacters = 80;
// Same value as kMaxWorkoutRounds in note_workout.h; raising one alone leaves the two limits
// apart.
constexpr std::uint32_t kMaxRounds = 20;
// 7 days of 24 hours of 60 minutes, the figure the error message gives in days.
constexpr std::uint32_t kMaxWorkoutMinutes = 10080;

// An absent value passes, and both ends are allowed. Callers name the type because a plain literal
// such as 1 is an int and would clash with the optional's unsigned type during deduction.
template <class T>
bool outside(const std::optional<T>& v, T low, T high) {
  return v && (*v < low || *v > high);
}

// Absent, or finite and within (low, high] when `exclusive_low`, [low, high] otherwise.
bool bad_measure(const std::optional<float>& v, float low, float high, bool exclusive_low) {
  if (!v) return false;
  // NaN compares false with everything, so without the finiteness test it would pass both range
  // checks.
  if (!std::isfinite(*v) || *v > high) return true;
  // A weight of 0 is accepted with the inclusive bound, while a distance or height of 0 is refused
  // with the exclusive one.
  return exclusive_low ? *v <= low : *v < low;
}

// "YYYY-MM-DD" exactly as strftime's "%Y-%m-%d" reads it here: digits, hyphens, a real calendar day.
std::optional<time::Date> parse_editor_date(std::string_view text) {
  auto parsed = time::parse_date(text);
  // The ok() test turns away dates that no calendar has, such as 2023-02-30.
  if (!parsed || !parsed->ok()) return std::nullopt;
  return *parsed;
}

// A row without a set count becomes one set. The name is trimmed the same way as in the
// validation, so the stored name is the one that was measured.
ai::ExerciseData exercise_data(const WorkoutEditorExerciseInput& row) {
  return ai::ExerciseData{
      .name = std::string(text::trim_white_space(row.name)),
      .sets = row.sets.value_or(1),
      .reps = row.reps,
      .weight_kg = row.weight_kg,
      .duration_seconds = row.duration_seconds,
      .distance_meters = row.distance_meters,
      .height_meters = row.height_meters,
      .calories = row.calories,
      .notes = trimmed_prefix(row.notes, kKeptNoteCharacters),
  };
}

// The counterpart for rows inside a block. It carries no set count, since the block's rounds say
// how often the movement is repeated.
ai::WorkoutItem workout_item(const WorkoutEditorExerciseInput& row) {
  return ai::WorkoutItem{
      .exercise = std::string(text::trim_white_space(row.name)),
      .reps = row.reps,
      .weight_kg = row.weight_kg,
      .duration_seconds = row.duration_seconds,
      .distance_meters = row.distance_meters,
      .height_meters = row.height_meters,
      .calories = row.calories,
      .notes = trimmed_prefix(row.notes, kKeptNoteCharacters),
  };
}

// Matches exact lower-case words: "hard" is found, "Hard" is not. The caller trims first and
// handles blank text itself.
std::optional<ai::PerceivedEffort> effort_of(std::string_view key) {
  if (key == "easy") return ai::PerceivedEffort::Easy;
  if (key == "moderate") return ai::PerceivedEffort::Moderate;
  if (key == "hard") return ai::PerceivedEffort::Hard;
  if (key == "max") return ai::PerceivedEffort::Max;
  return std::nullopt;
}

}  // namespace

// Used for plain rows and block items alike. Checks run in a fixed order and the first failure is
// returned, so a row with several problems shows one message at a time.
std::optional<std::string> validate_editor_exercise(const WorkoutEditorExerciseInput& row) {
  const std::string_view name = text::trim_white_space(row.name);
  if (name.empty()) return "Every exercise needs a name";
  // Counts code points after trimming, not bytes: 120 letters of two bytes each still fit.
  if (text::count_code_points(name) > kMaxNameCharacters) return "Exercise names must be 120 characters or fewer";
  if (outside<std::uint32_t>(row.sets, 1, kMaxEditorSets)) {
    return fmt::format("Sets must be between 1 and {}", kMaxEditorSets);
  }
  if (outside<std::uint32_t>(row.reps, 1, 10000)) return "Reps must be between 1 and 10000";
  if (bad_measure(row.weight_kg, 0.0F, 2000.0F, false)) return "Weight must be between 0 and 2000 kg";
  // 604800 seconds are 7 days of 86400.
  if (outside<std::uint32_t>(row.duration_seconds, 1, 604800)) return "Duration must be between 1 second and 7 days";
  if (bad_measure(row.distance_meters, 0.0F, 1000000.0F, true)) return "Distance must be between 0 and 1000000 meters";
  if (bad_measure(row.height_meters, 0.0F, 20.0F, true)) return "Height must be between 0 and 20 meters";
  if (outside<std::uint32_t>(row.calories, 1, 100000)) return "Calories must be between 1 and 100000";
  return std::nullopt;
}

WorkoutResult<ai::WorkoutData> workout_data_from_editor(const SaveNoteWorkoutInput& input) {
  const auto date = parse_editor_date(text::trim_white_space(input.workout_date));
  if (!date) return invalid_input("Workout date must use YYYY-MM-DD");
  if (input.duration_minutes && *input.duration_minutes > kMaxWorkoutMinutes) {
    return invalid_input("Workout duration cannot exceed 7 days");
  }
  // Counts rows as entered, without multiplying by sets or rounds: 3 exercises and a block of 4
  // movements over 5 rounds make 7.
  std::size_t count = input.exercises.size();
  for (const auto& block : input.blocks) count += block.items.size();
  if (count == 0) return invalid_input("Add at least one exercise");
  if (count > kMaxEditorExercises) {
    return invalid_input(fmt::format("A workout can contain at most {} exercises", kMaxEditorExercises));
  }
  for (const auto& row : input.exercises) {
    if (auto problem = validate_editor_exercise(row)) return invalid_input(std::move(*problem));
  }
  for (const auto& block : input.blocks) {
    if (block.rounds < 1 || block.rounds > kMaxRounds) return invalid_input("Circuit rounds must be between 1 and 20");
    // Still needed after the total count, because an empty block beside a plain exercise gets past
    // that check.
    if (block.items.empty()) return invalid_input("Every circuit needs at least one movement");
    for (const auto& item : block.items) {
      if (auto problem = validate_editor_exercise(item)) return invalid_input(std::move(*problem));
    }
  }

  ai::WorkoutData workout;
  for (const auto& row : input.exercises) workout.exercises.push_back(exercise_data(row));
  for (const auto& block : input.blocks) {
    ai::WorkoutBlock converted{.label = trimmed_prefix(block.label, kKeptLabelCharacters), .rounds = block.rounds};
    for (const auto& item : block.items) converted.items.push_back(workout_item(item));
    workout.blocks.push_back(std::move(converted));
  }
  if (input.perceived_effort) {
    const std::string_view key = text::trim_white_space(*input.perceived_effort);
    // Blank text counts as no effort given, whereas any other unknown word fails the whole form,
    // even though the rows are already converted by then.
    if (!key.empty()) {
      auto effort = effort_of(key);
      if (!effort) return invalid_input("Invalid perceived effort");
      workout.perceived_effort = *effort;
    }
  }
  // Written back from the parsed date, so spaces around the typed text do not reach the stored
  // workout.
  workout.workout_date = time::format_date(*date);
  workout.duration_minutes = input.duration_minutes;
  return workout;
}

}  // namespace orlix::workouts
