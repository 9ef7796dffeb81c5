// Counters of sync outcomes add with saturation: a run never reports a wrapped-around count.
//   summary.pulled = engine::saturating_add(summary.pulled, page.changes.size());
#pragma once

#include <cstdint>
#include <limits>

namespace orlix::sync::engine {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace orlix::sync::engine
