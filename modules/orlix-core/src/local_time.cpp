#include "orlix/core/local_time.h"

#include <time.h>

#include <array>

namespace orlix::time {
namespace {

using std::chrono::seconds;
using Seconds = std::chrono::sys_seconds;

// No zone is further than this from UTC, nor changes its clocks twice within this much of a midnight.
constexpr auto kReach = std::chrono::hours(16);

// localtime_r, unlike localtime, need not look at TZ again; tzset does, and rereads the zone only when TZ changed.
struct tm local_tm(Seconds s) {
  ::tzset();
  const time_t t = static_cast<time_t>(s.time_since_epoch().count());
  struct tm out {};
  ::localtime_r(&t, &out);
  return out;
}

Date date_of(const struct tm& tm) {
  return Date{std::chrono::year{tm.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
              std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
}

seconds offset_at(Seconds s) { return seconds(local_tm(s).tm_gmtoff); }

Date local_date_at(Seconds s) { return date_of(local_tm(s)); }

// The first instant whose local date is `date` or later.
Seconds day_start(Date date) {
  const Seconds midnight_as_utc{std::chrono::sys_days(date)};
  const seconds before = offset_at(midnight_as_utc - kReach);
  const seconds after = offset_at(midnight_as_utc + kReach);
  // Local midnight under the offset in force before the nearest clock change, and under the one after it; the
  // earlier one that is real (its own offset is the one assumed) begins the day.
  std::array<Seconds, 2> candidates{midnight_as_utc - before, midnight_as_utc - after};
  if (candidates[1] < candidates[0]) std::swap(candidates[0], candidates[1]);
  for (const Seconds c : candidates) {
    if (midnight_as_utc - offset_at(c) == c) return c;
  }
  // Midnight was skipped: the day begins when the clocks jumped past it.
  Seconds lo = candidates[0];
  Seconds hi = candidates[1];
  while (lo < hi) {
    const Seconds mid = lo + (hi - lo) / 2;
    if (local_date_at(mid) < date) {
      lo = mid + seconds(1);
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

LocalDateTime to_local(Timestamp ts) {
  const Seconds whole = std::chrono::floor<seconds>(ts);
  const struct tm tm = local_tm(whole);
  const auto since_midnight = std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min) + seconds(tm.tm_sec);
  return LocalDateTime{date_of(tm), TimeOfDay{since_midnight + (ts - whole)}, seconds(tm.tm_gmtoff)};
}

Date local_date(Timestamp ts) { return local_date_at(std::chrono::floor<seconds>(ts)); }

Date local_today(const Clock& clock) { return local_date(clock.now()); }

UtcRange local_day(Date date) {
  const Date next{std::chrono::sys_days(date) + std::chrono::days(1)};
  return UtcRange{day_start(date), day_start(next)};
}

std::optional<Timestamp> local_midnight(Date date) {
  const Seconds start = day_start(date);
  // The first instant of the day is its midnight unless the clocks skipped it (then it reads later, or
  // belongs to a later date when the whole day was skipped).
  const struct tm tm = local_tm(start);
  if (date_of(tm) != date || tm.tm_hour != 0 || tm.tm_min != 0 || tm.tm_sec != 0) return std::nullopt;
  return Timestamp(start);
}

}  // namespace orlix::time
