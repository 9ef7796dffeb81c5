// The dashboard's activity comparison: sums of the daily statistics of one period against the period before,
// their trends, a time-of-day heatmap, the completion rate per day, a productivity score and its message.
//   auto period = activity_period(now, "week");   // the dates to read for both periods
//   std::string json = activity_stats_json("week", period, current_rows, previous_rows);
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/db/entities/activity.h"

namespace orlix::ask {

// The two periods compared, as UTC calendar dates, both ends included.
struct ActivityPeriod {
  std::uint32_t days = 7;  // N: 1 for "day", 30 for "month", 7 otherwise
  time::Date today;        // the UTC date of now
  time::Date current_first, current_last;
  time::Date previous_first, previous_last;
};

ActivityPeriod activity_period(time::Timestamp now, std::string_view period);

struct Trend {
  std::uint32_t count = 0;
  float change_percent = 0;
  std::string trend;  // "up", "down" or "same"
};

// The trend of a current sum against the previous one.
Trend activity_trend(std::int64_t current, std::int64_t previous);

// The encouragement message for the mean change of the three trends.
std::string productivity_message(float mean_change);

// The reply of get_activity_stats: `period` echoed as given.
std::string activity_stats_json(std::string_view period, const ActivityPeriod& dates,
                                const std::vector<db::activity::daily_stats::Model>& current,
                                const std::vector<db::activity::daily_stats::Model>& previous);

}  // namespace orlix::ask
