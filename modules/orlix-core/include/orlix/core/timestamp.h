// Dates, times of day and UTC timestamps, with their text forms.
//   format_timestamp(ts, UtcDesignator::Z)        -> "2024-05-01T08:30:00.120Z"
//   format_timestamp(ts, UtcDesignator::PlusZero) -> "2024-05-01T08:30:00.120+00:00"
// A fraction is written only when the nanoseconds are not zero: 3 digits for whole milliseconds, 6 for
// whole microseconds, else 9. Pure functions; safe on any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::time {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;
using Date = std::chrono::year_month_day;

// A time of day. `since_midnight` may reach into the 86401st second to represent a leap second (written :60).
struct TimeOfDay {
  std::chrono::nanoseconds since_midnight{0};
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

enum class UtcDesignator { Z, PlusZero };

// "YYYY-MM-DD"; years outside 0..9999 carry their sign and at least four digits ("+10000-01-01", "-0001-12-31").
std::string format_date(Date date);
// "HH:MM:SS" plus the fraction rule above.
std::string format_time(TimeOfDay time);
// Date, "T", time, then "Z" or "+00:00".
std::string format_timestamp(Timestamp ts, UtcDesignator designator);

// The same texts appended to `out`, for writers that fill one buffer.
void append_date(std::string& out, Date date);
void append_time(std::string& out, TimeOfDay time);
void append_timestamp(std::string& out, Timestamp ts, UtcDesignator designator);

// Parses RFC 3339 ("2025-03-01T08:30:00Z", "2025-03-01T09:30:00+01:00", fraction optional, "t"/" " also
// accepted between date and time) and returns the instant in UTC. Fraction digits past the ninth are
// ignored. A leap second (:60) cannot be told apart in a Timestamp and reads as the following second;
// instants outside the Timestamp's range (about 1677..2262) are "input is out of range". Fails with a Parse error whose message is
// one of: "input contains invalid characters", "premature end of input", "trailing input",
// "input is out of range", "no possible date and time matching input", "input is not enough for unique date and time".
Result<Timestamp> parse_rfc3339(std::string_view text);
// Parses "YYYY-MM-DD", and the signed years that format_date writes ("+10000-01-01"); a Parse error with the
// same reasons on failure.
Result<Date> parse_date(std::string_view text);
// Parses "HH:MM:SS" with an optional fraction; a Parse error with the same reasons on failure. Second 60 is
// accepted only as 23:59:60, the one leap second a TimeOfDay can hold.
Result<TimeOfDay> parse_time(std::string_view text);

}  // namespace orlix::time
