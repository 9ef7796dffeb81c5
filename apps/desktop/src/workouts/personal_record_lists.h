// The caller's personal records as the fitness screen lists them, and their rebuild from every set.
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/personal_record.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

// One record per exercise and kind: the first row of each, replaced only by a strictly better later one
// (a comparison with NaN is never better), newest achievement first.
WorkoutResult<std::vector<fitness::personal_record::Model>> current_personal_records(db::Connection& conn,
                                                                                     const FitnessCaller& caller);

// Every record of the exercise, newest achievement first.
WorkoutResult<std::vector<fitness::personal_record::Model>> exercise_personal_records(db::Connection& conn,
                                                                                      const FitnessCaller& caller,
                                                                                      std::int64_t exercise_id);

// Rebuilds all of the caller's records in one transaction; the number of sets holding a record afterwards.
WorkoutResult<std::uint32_t> rebuild_personal_records(db::Connection& conn, const FitnessCaller& caller,
                                                      const time::Clock& clock);

}  // namespace orlix::workouts
