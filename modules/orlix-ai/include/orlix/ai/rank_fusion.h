// Reciprocal-rank fusion: merges several rankings of note ids into one, each id scoring the sum of
// 1 / (k + position + 1) over every position it holds (position 0 is the best). Ask fuses its full-text and
// vector rankings with k = 60.
//   reciprocal_rank_fusion({{7, 3}, {3, 9}}, 60) -> {{3, 1/62 + 1/61}, {7, 1/61}, {9, 1/62}}
// Pure function; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orlix::ai {

using RankedId = std::pair<std::int64_t, float>;

// One entry per distinct id, highest score first; equal scores keep the order in which their ids first
// appear (ranking by ranking, position by position). An id listed twice in one ranking scores both positions.
std::vector<RankedId> reciprocal_rank_fusion(std::span<const std::vector<std::int64_t>> rankings, std::uint32_t k);

}  // namespace orlix::ai
