// The exercise commands' work: an exercise created only when no visible one has the name, and the list the
// caller sees, with the catalogue in the database first and the caller's custom exercises that turn out to be
// catalogue aliases folded into those catalogue exercises.
//   auto listed = list_caller_exercises(conn, caller, clock);   // listed->folded: catalogue rows folded into
// Blocks on the database: call from the blocking pool.
#pragma once

#include <cstddef>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/exercise.h"
#include "records/create_exercise_input.h"
#include "records/fitness_responses.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

// The visible exercise the input names, or the one created for it (exercise_resolution.h), the lookup and
// the insert in one transaction so two overlapping creates of one new name give one row. "Exercise name must
// contain 1 to 120 characters" (trimmed), "Unknown exercise category: {key}", "Database error: ...". The
// equipment is trimmed, cut to 80 characters, none when blank.
WorkoutResult<fitness::exercise::Model> create_caller_exercise(db::Connection& conn, const FitnessCaller& caller,
                                                         const records::CreateExerciseInput& input, const time::Clock& clock);

struct ListedExercises {
  std::vector<records::ExerciseResponse> exercises;  // with their catalogue aliases
  std::size_t folded = 0;                   // catalogue exercises that took over custom ones
};

// Seeds the catalogue, folds the caller's custom exercises whose name is a catalogue exercise's name or alias
// into its stored row (their sets move over, their records go, the catalogue exercise's are rebuilt; one
// transaction under the record lock), then lists every visible exercise. "Failed to begin exercise
// reconciliation: ...", "Failed to reconcile exercise aliases: ...", "Failed to rebuild reconciled records:
// ...", "Failed to commit exercise reconciliation: ...", "Database error: ...".
WorkoutResult<ListedExercises> list_caller_exercises(db::Connection& conn, const FitnessCaller& caller,
                                                     const time::Clock& clock);

}  // namespace orlix::workouts
