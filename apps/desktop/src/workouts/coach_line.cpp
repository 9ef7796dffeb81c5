/*
 * Maps a point in time to one entry of a fixed table, with no state, so equal seconds give equal
 * lines.
 */
#include "workouts/coach_line.h"

#include <array>
#include <chrono>

namespace orlix::workouts {
namespace {

constexpr std::array<std::string_view, 8> kCoachLines = {
    "Every rep counts.",
    "Consistency compounds.",
    "Technique before load.",
    "Log the work. Let the trend speak.",
    "Train with intent.",
    "The next set is the only one that matters.",
    "Progress leaves a record.",
    "Focus on the work.",
};

}  // namespace

std::string_view coach_line(time::Timestamp now) {
  const auto since_epoch = now.time_since_epoch();
  // A negative remainder cast to size_t would index far outside the table, so earlier times stop
  // here.
  if (since_epoch < since_epoch.zero()) return kCoachLines[0];
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return kCoachLines[static_cast<std::size_t>(seconds % 8)];
}

}  // namespace orlix::workouts
