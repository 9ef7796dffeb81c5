// The stored forms of date-times. The application writes RFC 3339 text with the offset "+00:00"
// ("2026-07-19T08:05:03.120+00:00"); columns filled by SQLite's CURRENT_TIMESTAMP hold "2026-07-19 08:05:03".
// Both read back as the same instant but do not compare correctly as text against each other.
// Pure functions; safe on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"

namespace orlix::db {

// A date-time that keeps the offset it was written with. Values read from the database carry +00:00.
struct OffsetDateTime {
  time::Timestamp utc;
  std::chrono::minutes offset{0};
  friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;
};

// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]+00:00".
std::string format_stored_date_time(time::Timestamp ts);
// The same form in the value's own local time and offset: "2026-07-19T10:05:03+02:00".
std::string format_stored_date_time(const OffsetDateTime& value);

// Reads stored text: RFC 3339 first, then, in this order, "%F %T%.f", "%F %R", "%F %RZ", "%F %R%:z",
// "%F %T%.fZ", "%F %T%.f%:z", "%FT%R", "%FT%RZ", "%FT%R%:z", "%FT%T%.f", "%FT%T%.fZ", "%FT%T%.f%:z";
// forms with an offset apply it, the others are UTC. Fails with a Parse error when no form matches.
Result<time::Timestamp> parse_stored_date_time(std::string_view text);
// An INTEGER: seconds since 1970-01-01T00:00:00 UTC. Fails with a Parse error outside the Timestamp range.
Result<time::Timestamp> date_time_from_unix_seconds(std::int64_t seconds);
// A REAL: a Julian day number, as julianday() returns. Fails with a Parse error outside the Timestamp range.
Result<time::Timestamp> date_time_from_julian_day(double julian_day);

}  // namespace orlix::db
