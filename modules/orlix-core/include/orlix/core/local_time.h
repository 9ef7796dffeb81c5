// The user's local time: calendar dates, times of day and UTC offsets in the zone the C library uses, which is
// the one the TZ environment variable names when it is set (tests set it) and the system zone otherwise. The
// answers agree with localtime_r and with SQLite's 'localtime' modifier, which follow the same rule.
//   time::LocalDateTime l = time::to_local(ts);         // {2024-03-31, 03:00:00, +7200s} in Europe/Paris
//   time::Date today = time::local_today(clock);
//   time::UtcRange day = time::local_day(today);         // [first instant of today, first instant of tomorrow)
// Instants are handled to the second as the zone database is: fractions of a second are carried through.
// Safe from any thread, as long as nothing changes TZ meanwhile (setenv is not thread-safe); a change of TZ
// is seen by the next call.
#pragma once

#include <chrono>
#include <optional>

#include "orlix/core/clock.h"
#include "orlix/core/timestamp.h"

namespace orlix::time {

struct LocalDateTime {
  Date date;
  TimeOfDay time;
  std::chrono::seconds utc_offset{0};  // local minus UTC at that instant: +3600s in Paris in winter
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Half-open: `start` belongs to the range, `end` does not.
struct UtcRange {
  Timestamp start;
  Timestamp end;
  friend bool operator==(const UtcRange&, const UtcRange&) = default;
};

// The local calendar date, time of day and UTC offset of `ts`.
LocalDateTime to_local(Timestamp ts);

// The local calendar date of `ts`.
Date local_date(Timestamp ts);

// The local calendar date at `clock`'s now.
Date local_today(const Clock& clock);

// The instants whose local date is `date`: from the first of them (local midnight, or the end of a clock
// change that skips midnight) to the first instant of the next day. 24 hours long on most days, 23 or 25
// (or another length) when the clocks change; empty for a date the zone skipped entirely.
UtcRange local_day(Date date);

// The instant at which the local clock reads 00:00:00 on `date`: the earlier of the two when the clocks were
// set back over midnight; none when they jumped over it (the day then begins later, see local_day).
std::optional<Timestamp> local_midnight(Date date);

}  // namespace orlix::time
