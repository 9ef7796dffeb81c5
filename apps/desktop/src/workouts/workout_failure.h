// How a workout operation fails; the text shown for each travels beside its kind.
//   NotFound: "Workout session not found", "Workout session not found: {id}", "Workout set not found",
//     "Set not found: {id}", "Exercise not found", "Exercise not found: {name}", "Note not found".
//   Invalid: the input is refused before anything is written: the range and count texts ("Reps must be between
//     1 and 10000", "Block index must be between 1 and 1000", "Add at least one exercise", …), "Unknown workout
//     sport: {key}", "Unknown exercise category: {key}", "Validation error: …", "Parse error: …",
//     "Workout contains no valid exercises".
//   SessionState: the session is not in the state the change needs: "Already have active session: {id}",
//     "Session already ended", "No active session", "Finish the workout before correcting its sport".
//   Store: the database failed: "Database error: …", "Failed to begin set update: …", "Failed to commit …".
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"
#include "orlix/fitness/fitness_error.h"

namespace orlix::workouts {

enum class WorkoutFailureKind { NotFound, Invalid, SessionState, Store };
using WorkoutFailure = RoomFailure<WorkoutFailureKind>;
template <class T>
using WorkoutResult = Expected<T, WorkoutFailure>;

// The fitness module's error as the room's failure, kept as its cause (the text is the fitness error's own).
WorkoutFailure fitness_failure(const fitness::FitnessError& e);
// A database failure, worded as the fitness module words one ("Database error: …").
WorkoutFailure database_failure(const error::Error& e);
// Input refused with `text`.
WorkoutFailure invalid_input(std::string text);

// A failed step of a write: the lower layer's error under the step's lead ("Failed to begin set update: …").
template <DescribedError Error>
WorkoutFailure step_failure(std::string_view step, const Error& e) {
  return WorkoutFailure(WorkoutFailureKind::Store, std::string(step), e);
}

}  // namespace orlix::workouts
