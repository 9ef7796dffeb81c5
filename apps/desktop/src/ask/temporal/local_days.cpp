/*
 * Delegates to the core local-calendar functions, so zone and clock-change rules stay there; days
 * are subtracted as calendar dates, not as 24-hour spans, which a clock change would shift.
 */
#include "ask/temporal/local_days.h"

#include <chrono>

#include "orlix/core/local_time.h"

namespace orlix::ask::temporal {

std::optional<time::Timestamp> local_day_start(time::Date date) { return time::local_midnight(date); }

time::Timestamp local_day_end(time::Timestamp instant) {
  return time::local_day(time::local_date(instant)).end - std::chrono::seconds(1);
}

std::optional<time::Timestamp> local_day_start_days_ago(time::Timestamp reference, int days) {
  return local_day_start(time::Date{std::chrono::sys_days(time::local_date(reference)) - std::chrono::days(days)});
}

}  // namespace orlix::ask::temporal
