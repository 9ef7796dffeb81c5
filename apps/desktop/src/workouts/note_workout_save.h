// Saving the workout editor's form into its note: the note's metadata gets the workout, and the note's
// workout session is replaced by one built from it, in one transaction under the note-content and
// personal-record locks.
#pragma once

#include "orlix/db/connection.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"
#include "workouts/note_workout.h"
#include "workouts/workout_editor.h"

namespace orlix::workouts {

// Fails with the editor's validation text, "Note not found" for a missing or deleted note of the caller, or
// the failing step's text; nothing is stored then. Seeds the exercise catalogue first. Blocks on the database.
WorkoutResult<PersistedWorkout> save_workout_to_note(db::Connection& conn, const FitnessCaller& caller,
                                                     const SaveNoteWorkoutInput& input);

}  // namespace orlix::workouts
