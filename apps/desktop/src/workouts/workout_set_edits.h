// One set of the caller's workout changed or deleted from the set editor, with the personal records of its
// exercise rebuilt in the same transaction; open and ended sessions alike.
//   auto changed = update_workout_set(conn, caller, input, clock);
//   if (!changed) return changed.error();   // Invalid "Reps must be between 1 and 10000", ...
// Each takes the note lock, then the personal-record lock, around its transaction; a failure at any step
// leaves sets, records and the session's sport as they were. Every failure carries its kind and the text the
// UI shows. Blocks on the database: call from the blocking pool.
#pragma once

#include <cstdint>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"
#include "workouts/workout_failure.h"
#include "records/update_set_input.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

// Writes the input's five measurements (absent ones cleared) and warm-up flag; the numbering, the exercise and
// the failed flag stay. The range texts first (nothing read before), then "Workout set not found", "Workout
// session not found", "Failed to begin set update: ...", "Workout set not found after update", "Failed to
// commit set update: ...", "Database error: ...". The returned row carries its `is_pr` after the rebuild.
WorkoutResult<fitness::workout_set::Model> update_workout_set(db::Connection& conn, const FitnessCaller& caller,
                                                       const records::UpdateSetInput& input, const time::Clock& clock);

// Deletes the set and the records pointing to it, rebuilds its exercise's records from the sets that remain
// and re-derives the sport of a session still open; nothing is renumbered. Returns the session. "Workout set
// not found", "Workout session not found", "Failed to begin set deletion: ...", "Failed to commit set
// deletion: ...", "Database error: ...".
WorkoutResult<fitness::workout_session::Model> delete_workout_set(db::Connection& conn, const FitnessCaller& caller,
                                                                  std::int64_t set_id, const time::Clock& clock);

}  // namespace orlix::workouts
