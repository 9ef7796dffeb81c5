// The calendar rules of the notification scheduler: weekday names, "HH:MM" times, quiet hours and the moment
// of the weekly review, all in the user's local time. Pure functions apart from reading the local zone; safe
// on any thread.
//   if (is_within_quiet_hours(now, time::to_local(now).utc_offset, settings)) return;   // stay silent
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "records/notification_settings.h"
#include "orlix/core/timestamp.h"

namespace orlix::notifications {

// Monday = 0 ... Sunday = 6.
using Weekday = int;

// "mon"/"monday" 0 through "sun"/"sunday" 6, any letter case, nothing trimmed; none for anything else.
std::optional<Weekday> parse_weekday(std::string_view text);

// "%H:%M": one or two digits of hours (0-23), ":", one or two digits of minutes (0-59), nothing more.
std::optional<time::TimeOfDay> parse_hour_minute(std::string_view text);

// Whether `now` (UTC, with the local offset at that instant) lies in the settings' quiet hours. No quiet hours
// when either bound is absent or not "%H:%M", or when both are equal; start later than end wraps past midnight.
bool is_within_quiet_hours(time::Timestamp now, std::chrono::seconds utc_offset,
                           const records::NotificationSettings& settings);

// The Monday of the ISO week of `date`.
time::Date week_monday(time::Date date);

// The UTC instant of this week's review: the configured weekday (Monday when it names none) of the ISO week of
// `now`'s local date, at the configured time (09:00 when it is not "%H:%M"), in the local zone. `now` itself
// when that local time is skipped or repeated by a clock change.
time::Timestamp weekly_review_moment(time::Timestamp now, const records::NotificationSettings& settings);

}  // namespace orlix::notifications
