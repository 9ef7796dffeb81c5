#include "orlix/fitness/workout_session.h"

#include <chrono>

#include "orlix/core/local_time.h"

namespace orlix::fitness::workout_session {

time::Date Model::effective_workout_date() const {
  if (workout_date) return *workout_date;
  if (utc_offset_minutes) {
    // In seconds, not nanoseconds: an offset of billions of minutes must not overflow the sum.
    const auto shifted = std::chrono::floor<std::chrono::seconds>(started_at) +
                         std::chrono::minutes(static_cast<std::int64_t>(*utc_offset_minutes));
    return time::Date(std::chrono::floor<std::chrono::days>(shifted));
  }
  return time::local_date(started_at);
}

}  // namespace orlix::fitness::workout_session
