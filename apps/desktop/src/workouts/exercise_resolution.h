// The exercise a name means for the caller: the visible row with that name or linked to the catalogue entry
// the name (or one of its aliases) stands for, the caller's own row first; created when there is none.
//   auto exercise = resolve_exercise(conn, "développé couché", caller, clock.now());   // the "Bench Press" row
// Runs its statements on `conn` as it is (inside the caller's transaction when one is open). Every database
// failure is FitnessError::Database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

// What a newly created row takes beyond its name.
struct NewExerciseDetails {
  std::optional<fitness::ExerciseCategory> category;  // a custom row's; none: guessed from the name
  std::optional<std::string> equipment;               // used unless the catalogue entry names its own
};

// The catalogue entry that `name` or one of its aliases stands for; null when none.
const fitness::CatalogExercise* catalogue_entry_for(std::string_view name);

// A catalogue entry's match becomes a shared row with the entry's name, category and equipment; any other
// name the caller's custom row, `created_at` = `now`.
fitness::FitnessResult<fitness::exercise::Model> resolve_exercise(db::Connection& conn, std::string_view name,
                                                                  const FitnessCaller& caller, time::Timestamp now,
                                                                  const NewExerciseDetails& details = {});

}  // namespace orlix::workouts
