// Rewriting a block (a circuit) of a workout session with another number of rounds: the sets of its first
// round are the pattern that every new round repeats.
//   BlockPattern pattern = block_pattern(block_rows);                       // rows in creation order
//   for (auto& set : block_round_sets(pattern, session_id, 2, 3)) workout_repo::add_set(conn, set, clock);
// Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::workouts {

struct BlockPattern {
  std::optional<std::string> label;  // the first label found among the block's rows
  std::vector<fitness::workout_set::Model> sets;  // the first round, in the order each round repeats
};

// From the block's rows in creation order: the first round is the smallest round number present (1 when
// none is), a row without one counting as part of it. Its sets are ordered by sequence number (absent
// counting as 1) when any has one, else kept in creation order; ties keep creation order.
BlockPattern block_pattern(const std::vector<fitness::workout_set::Model>& block_rows);

// The sets of `rounds` rounds of the pattern, round after round: set and round number r, sequence number
// the position in the pattern from 1, the block's index and label, every measurement, flag and note copied.
std::vector<fitness::NewWorkoutSet> block_round_sets(const BlockPattern& pattern, std::int64_t session_id,
                                                     std::int32_t block_index, std::int32_t rounds);

}  // namespace orlix::workouts
