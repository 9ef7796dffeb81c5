// Correcting the rounds of a workout block: the block's rows become `rounds` copies of its first round, and the
// records of its exercises are rebuilt, in one transaction under the note-content and personal-record locks.
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"
#include "orlix/fitness/workout_set.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

inline constexpr std::int32_t kMaxBlockIndex = 1000;
inline constexpr std::int32_t kMaxBlockRounds = 20;

// Every set of the session afterwards. Fails on a block index outside 1..1000 or rounds outside 1..20, a
// session that is not the caller's or not open, "No sets found for this block", or the failing step's text;
// nothing changes then. Blocks on the database.
WorkoutResult<std::vector<fitness::workout_set::Model>> override_block_rounds_of(db::ConnectionPool& db,
                                                                                 const FitnessCaller& caller,
                                                                                 std::int64_t session_id,
                                                                                 std::int32_t block_index,
                                                                                 std::int32_t rounds,
                                                                                 const time::Clock& clock);

}  // namespace orlix::workouts
