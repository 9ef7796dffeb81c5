/*
 * Walks the ordered set of cursors upward from a given position while each one is exactly one
 * higher than the last.
 */
#include "sync/engine/own_changes.h"

namespace orlix::sync::engine {

std::int64_t OwnChanges::end_of_run_after(std::int64_t after) const {
  std::int64_t reached = after;
  // With cursors {5, 6, 8} and after = 4, reached becomes 5, then 6, and the gap before 8 stops
  // it.
  for (auto it = cursors_.upper_bound(after); it != cursors_.end() && *it == reached + 1; ++it) reached = *it;
  return reached;
}

}  // namespace orlix::sync::engine
