/*
 * Sorts errors from the fitness and database layers into the kinds callers branch on, with the
 * original error kept as the cause. A database error is first wrapped as a fitness error, so it
 * takes the same path and ends as Store.
 */
#include "workouts/workout_failure.h"

#include <utility>

namespace orlix::workouts {

WorkoutFailure fitness_failure(const fitness::FitnessError& e) {
  using Kind = WorkoutFailureKind;
  switch (e.kind()) {
    case fitness::FitnessError::Kind::ExerciseNotFound:
    case fitness::FitnessError::Kind::SessionNotFound:
    case fitness::FitnessError::Kind::SetNotFound: return WorkoutFailure(Kind::NotFound, e);
    case fitness::FitnessError::Kind::SessionAlreadyEnded:
    case fitness::FitnessError::Kind::NoActiveSession: return WorkoutFailure(Kind::SessionState, e);
    case fitness::FitnessError::Kind::Parse:
    case fitness::FitnessError::Kind::Validation: return WorkoutFailure(Kind::Invalid, e);
    // Both leave the switch for the Store return below, which also covers a value without a case.
    case fitness::FitnessError::Kind::Database:
    case fitness::FitnessError::Kind::Core: break;
  }
  return WorkoutFailure(Kind::Store, e);
}

WorkoutFailure database_failure(const error::Error& e) { return fitness_failure(fitness::FitnessError::database(e)); }

WorkoutFailure invalid_input(std::string text) { return WorkoutFailure(WorkoutFailureKind::Invalid, std::move(text)); }

}  // namespace orlix::workouts
