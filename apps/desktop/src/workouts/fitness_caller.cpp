#include "workouts/fitness_caller.h"

namespace orlix::workouts {

FitnessCaller fitness_caller_of(const app::AppState& state) {
  return {state.user().id, state.capture().current_capture_owner_context().owner_key};
}

records::CommandError fitness_failure(const fitness::FitnessError& e) { return records::CommandError(e.to_string()); }
records::CommandError database_failure(const error::Error& e) { return fitness_failure(fitness::FitnessError::database(e)); }

}  // namespace orlix::workouts
