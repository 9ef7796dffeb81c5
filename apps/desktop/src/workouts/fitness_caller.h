// Whom the fitness rows of a command belong to, and how fitness failures read in replies.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "orlix/core/error.h"
#include "orlix/fitness/fitness_error.h"
#include "records/outcome.h"

namespace orlix::workouts {

// The session user and the current owner key; fitness rows match both.
struct FitnessCaller {
  std::int64_t user_id = 0;
  std::string owner_key;
};

FitnessCaller fitness_caller_of(const app::AppState& state);

records::CommandError fitness_failure(const fitness::FitnessError& e);
records::CommandError database_failure(const error::Error& e);

}  // namespace orlix::workouts
