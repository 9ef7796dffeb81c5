/*
 * Pins the merging of several ranked id lists into one, ordered by the sum of the reciprocal
 * scores an id earns at each position it holds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orlix/ai/rank_fusion.h"

namespace orlix::ai {
namespace {

using Rankings = std::vector<std::vector<std::int64_t>>;

// Ranks count from 0, so with k = 60 the top position scores 1/61 and the next one 1/62.
float rrf(float k, float rank) { return 1.0f / (k + rank + 1.0f); }

TEST(ReciprocalRankFusion, ScoresAndOrdersByReciprocalRanks) {
  struct Case {
    const char* name;
    Rankings rankings;
    std::uint32_t k;
    std::vector<RankedId> expect;
  };
  const Case cases[] = {
      {"no_rankings", {}, 60, {}},
      {"only_empty_rankings", {{}, {}}, 60, {}},
      {"second_in_both_beats_first_in_one", {{7, 3}, {9, 3}}, 60,
       {{3, rrf(60, 1) + rrf(60, 1)}, {7, rrf(60, 0)}, {9, rrf(60, 0)}}},
      {"first_in_both_scores_two_over_61", {{5, 6}, {5, 8}}, 60, {{5, rrf(60, 0) + rrf(60, 0)}, {6, rrf(60, 1)}, {8, rrf(60, 1)}}},
      {"duplicate_within_one_ranking_scores_both_positions", {{4, 2, 4}}, 60, {{4, rrf(60, 0) + rrf(60, 2)}, {2, rrf(60, 1)}}},
      {"k_zero_gives_one_at_the_top", {{1, 2}}, 0, {{1, 1.0f}, {2, 0.5f}}},
      {"ties_keep_first_appearance_order", {{10, 20}, {30, 40}}, 60,
       {{10, rrf(60, 0)}, {30, rrf(60, 0)}, {20, rrf(60, 1)}, {40, rrf(60, 1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scores are compared exactly, which is why the expected sums are built from the same float
    // terms.
    EXPECT_EQ(reciprocal_rank_fusion(c.rankings, c.k), c.expect);
  }
}

TEST(ReciprocalRankFusion, TwoOver62IsBelowTwoOver61AndAboveOneOver61) {
  // Id 1 leads two lists (2/61, about 0.0328), id 2 is second in two (2/62, about 0.0323) and id 3
  // leads one (1/61, about 0.0164).
  const auto fused = reciprocal_rank_fusion(Rankings{{1, 2}, {3, 2}, {1}}, 60);
  ASSERT_EQ(fused.size(), 3u);
  EXPECT_EQ(fused[0].first, 1);  // 2/61
  EXPECT_EQ(fused[1].first, 2);  // 2/62
  EXPECT_EQ(fused[2].first, 3);  // 1/61
  EXPECT_FLOAT_EQ(fused[0].second, 2.0f / 61.0f);
  EXPECT_FLOAT_EQ(fused[1].second, 2.0f / 62.0f);
}

}  // namespace
}  // namespace orlix::ai
