// Whom the fitness rows of a command belong to.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "workouts/workout_failure.h"

namespace orlix::workouts {

// The session user and the current owner key; fitness rows match both.
struct FitnessCaller {
  std::int64_t user_id = 0;
  std::string owner_key;
};

FitnessCaller fitness_caller_of(const app::AppState& state);

}  // namespace orlix::workouts
