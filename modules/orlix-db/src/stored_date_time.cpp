#include "orlix/db/stored_date_time.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>

#include "date_time_form.h"

namespace orlix::db {
namespace {

using namespace std::chrono;

// Each form is meant to be tried with an offset-aware reading and then as a UTC time. A form without "%:z"
// can never yield an offset, and one with it cannot match without one, so one reading per form that applies
// the offset when present gives the same results in the same order.
constexpr std::array<std::string_view, 12> kFallbackForms = {
    "%F %T%.f", "%F %R",  "%F %RZ",    "%F %R%:z", "%F %T%.fZ",  "%F %T%.f%:z",
    "%FT%R",    "%FT%RZ", "%FT%R%:z",  "%FT%T%.f", "%FT%T%.fZ",  "%FT%T%.f%:z",
};

constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
constexpr double kUnixEpochJulianDay = 2440587.5;

error::Error out_of_range() { return error::Error::parse("input is out of range"); }

}  // namespace

std::string format_stored_date_time(time::Timestamp ts) {
  return time::format_timestamp(ts, time::UtcDesignator::PlusZero);
}

std::string format_stored_date_time(const OffsetDateTime& value) {
  time::Timestamp local = value.utc + value.offset;
  auto day = floor<days>(local);
  std::string text = time::format_date(year_month_day(day));
  text += 'T';
  text += time::format_time(time::TimeOfDay{local - day});
  auto total = value.offset.count();
  auto magnitude = std::llabs(total);
  text += fmt::format("{}{:02}:{:02}", total < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

Result<time::Timestamp> parse_stored_date_time(std::string_view text) {
  auto rfc3339 = time::parse_rfc3339(text);
  if (rfc3339) return rfc3339;
  for (std::string_view form : kFallbackForms) {
    if (auto ts = parse_date_time_form(text, form)) return *ts;
  }
  return error::Error::parse(fmt::format("\"{}\" is not a date-time", text));
}

Result<time::Timestamp> date_time_from_unix_seconds(std::int64_t secs) {
  if (secs > kMaxSeconds || secs < -kMaxSeconds) return out_of_range();
  return time::Timestamp(seconds(secs));
}

Result<time::Timestamp> date_time_from_julian_day(double julian_day) {
  double secs = (julian_day - kUnixEpochJulianDay) * 86400.0;
  if (!std::isfinite(secs) || std::fabs(secs) > static_cast<double>(kMaxSeconds)) return out_of_range();
  // SQLite keeps Julian days as whole milliseconds, and a double near 2.46 million days cannot resolve
  // much finer, so rounding to the millisecond gives back the instant SQLite meant.
  auto millis = static_cast<std::int64_t>(std::llround(secs * 1000.0));
  return time::Timestamp(milliseconds(millis));
}

}  // namespace orlix::db
