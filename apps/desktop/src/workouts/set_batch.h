// Adding a batch of sets to an open workout session: 1 to 120 sets of one session, each valid, of exercises
// the caller may use, stored in one transaction with the records of their exercises rebuilt.
#pragma once

#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "records/add_set_input.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"
#include "workouts/workout_set_writes.h"

namespace orlix::workouts {

inline constexpr std::size_t kMaxBatchSets = 120;

// Checks the batch's size, each set and that all share one session, without the database.
WorkoutResult<std::int64_t> checked_batch_session(const std::vector<records::AddSetInput>& inputs);

// Fails with the first check's text ("Exercise not found" for an exercise the caller may not use); nothing
// is stored then. Blocks on the database.
WorkoutResult<fitness::InsertedWorkoutSets> add_set_batch(db::Connection& conn, const FitnessCaller& caller,
                                                    std::int64_t session_id, const std::vector<records::AddSetInput>& inputs,
                                                          const time::Clock& clock);

}  // namespace orlix::workouts
