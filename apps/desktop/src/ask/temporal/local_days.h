// Local calendar days as windows of UTC instants, with the rules Ask's periods need at clock changes: a local
// midnight that occurs twice is the earlier instant, one the clocks skipped does not exist. The zone is the
// one orlix/core/local_time.h follows (TZ, else the system's).
//   local_day_start(2024-03-10)       -> 2024-03-09T23:00:00Z in Europe/Paris; none in America/Havana
//   local_day_end(2024-03-10T12:00Z)  -> 2024-03-10T22:59:59Z in Europe/Paris
// Safe from any thread that does not change TZ meanwhile.
#pragma once

#include <optional>

#include "orlix/core/timestamp.h"

namespace orlix::ask::temporal {

// The instant of `date`'s local midnight; none when the clocks skipped it.
std::optional<time::Timestamp> local_day_start(time::Date date);

// One second before the next local day begins after `instant`'s local date: 23:59:59 local as a rule, and the
// second before the clocks jumped when they skipped the next midnight, so the day keeps its whole length.
time::Timestamp local_day_end(time::Timestamp instant);

// The local midnight that begins the local date `days` before `reference`'s local date; none when skipped.
std::optional<time::Timestamp> local_day_start_days_ago(time::Timestamp reference, int days);

}  // namespace orlix::ask::temporal
