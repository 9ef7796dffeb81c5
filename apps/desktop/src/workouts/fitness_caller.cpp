/*
 * Pairs the session user's id with the capture context's current owner key.
 */
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

FitnessCaller fitness_caller_of(const app::AppState& state) {
  return {state.user().id, state.capture().current_capture_owner_context().owner_key};
}

}  // namespace orlix::workouts
