#include "orlix/ai/rank_fusion.h"

#include <algorithm>
#include <unordered_map>

namespace orlix::ai {

std::vector<RankedId> reciprocal_rank_fusion(std::span<const std::vector<std::int64_t>> rankings, std::uint32_t k) {
  std::vector<RankedId> fused;
  std::unordered_map<std::int64_t, std::size_t> index_of;  // id -> its entry in `fused`
  for (const auto& ranking : rankings) {
    for (std::size_t rank = 0; rank < ranking.size(); ++rank) {
      // In 32-bit floats and in this order, so that scores compare equal wherever they are computed.
      const float contribution = 1.0f / (static_cast<float>(k) + static_cast<float>(rank) + 1.0f);
      const auto [it, inserted] = index_of.try_emplace(ranking[rank], fused.size());
      if (inserted) fused.emplace_back(ranking[rank], 0.0f);
      fused[it->second].second += contribution;
    }
  }
  std::stable_sort(fused.begin(), fused.end(), [](const RankedId& a, const RankedId& b) { return a.second > b.second; });
  return fused;
}

}  // namespace orlix::ai
