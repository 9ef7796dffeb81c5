// A period that an Ask question names ("hier", "last week", "le 12 mars"), as a window of UTC instants computed
// in the user's local calendar. Plain value; safe to copy between threads.
#pragma once

#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::ask::temporal {

struct TemporalScope {
  // One of "day_before_yesterday", "yesterday", "today", "this_week", "last_week", "last_seven_days",
  // "last_few_days", "this_month", "named_day", "named_month", "day_of_month"; always a literal.
  std::string_view label;
  time::Timestamp start;  // first instant of the window
  time::Timestamp end;    // last instant, inclusive: as a rule 23:59:59 local of the window's last day
  friend bool operator==(const TemporalScope&, const TemporalScope&) = default;
};

}  // namespace orlix::ask::temporal
