// The order of a circuit block's exercises changed: every round of the block is renumbered so that it follows
// the new sequence, in one transaction. A round is the sets sharing a `round_number` (else a `set_number`);
// a round whose sets lack numbers is numbered 1, 2, 3... in creation order first.
//   auto sets = reorder_block_sequence_of(conn, caller, 7, 1, {3, 1, 2});   // old 3 becomes 1, 1 becomes 2...
// Only `sequence_number` changes: no lock is taken, no record rebuilt, the sport stays. Blocks on the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orlix/db/connection.h"
#include "orlix/fitness/workout_set.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

inline constexpr std::size_t kMaxSequenceEntries = 120;

// `order` lists the block's current sequence numbers in their new order. Returns the block's sets afterwards,
// round after round by ascending round key, each in creation order. Fails, nothing changed, with "Block index
// must be between 1 and 1000", "Sequence order must contain between 1 and 120 items", "Workout session not
// found", or "Validation error: " and "Sequence order must be unique positive integers", "No sets found for
// this block", "Sequence order does not match block set count", "Sequence order does not match existing
// sequence numbers"; "Database error: ..." when a statement fails.
WorkoutResult<std::vector<fitness::workout_set::Model>> reorder_block_sequence_of(db::Connection& conn,
                                                                                  const FitnessCaller& caller,
                                                                                  std::int64_t session_id,
                                                                                  std::int32_t block_index,
                                                                            const std::vector<std::int32_t>& order);

}  // namespace orlix::workouts
