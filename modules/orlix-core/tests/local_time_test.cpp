/*
 * Checks the conversion between UTC instants and local dates, times and day bounds under several
 * time zones. A ZoneScope sets the zone for a block, and the functions under test take no zone
 * argument but use the one in force, so the scope has to be open before they are called. Many rows
 * sit around clock changes, where a local day is not 24 hours long and midnight may be missing or
 * occur twice.
 */
#include "orlix/core/local_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/core/testing/zone_scope.h"

namespace orlix::time {
namespace {

using namespace std::chrono_literals;
using testing::ZoneScope;

// Literals must be well formed, as the parse result is unwrapped without a check first.
Timestamp at(std::string_view rfc3339) { return parse_rfc3339(rfc3339).value(); }
Date date(std::string_view text) { return parse_date(text).value(); }

// The offset is added in seconds, so that two instants with the same wall time stay distinct:
// 02:30 in Paris on 27 October 2024 ends in 7200 the first time and in 3600 the second.
std::string local_text(const LocalDateTime& l) {
  return format_date(l.date) + "T" + format_time(l.time) + " " + std::to_string(l.utc_offset.count());
}

TEST(LocalTime, ConvertsInstantsInTheZoneOfTz) {
  struct Case {
    const char* zone;
    std::string_view instant, local;
  };
  const Case cases[] = {
      {"UTC", "2024-02-29T23:59:59.5Z", "2024-02-29T23:59:59.500 0"},
      {"Europe/Paris", "2024-01-15T12:00:00Z", "2024-01-15T13:00:00 3600"},
      {"Europe/Paris", "2024-07-15T12:00:00.25Z", "2024-07-15T14:00:00.250 7200"},
      {"Europe/Paris", "2024-12-31T23:30:00Z", "2025-01-01T00:30:00 3600"},
      {"Europe/Paris", "2024-03-31T00:59:59Z", "2024-03-31T01:59:59 3600"},   // just before the jump
      {"Europe/Paris", "2024-03-31T01:00:00Z", "2024-03-31T03:00:00 7200"},   // 02:00 never shows
      {"Europe/Paris", "2024-10-27T00:30:00Z", "2024-10-27T02:30:00 7200"},   // 02:30, first time
      {"Europe/Paris", "2024-10-27T01:30:00Z", "2024-10-27T02:30:00 3600"},   // 02:30, second time
      {"America/New_York", "2024-11-03T05:30:00Z", "2024-11-03T01:30:00 -14400"},
      {"America/New_York", "2024-11-03T06:30:00Z", "2024-11-03T01:30:00 -18000"},
      {"America/New_York", "2024-01-01T04:59:59Z", "2023-12-31T23:59:59 -18000"},
      {"Asia/Kolkata", "2024-06-01T18:29:59Z", "2024-06-01T23:59:59 19800"},
      {"Asia/Kolkata", "2024-06-01T18:30:00Z", "2024-06-02T00:00:00 19800"},
      {"Pacific/Chatham", "2024-01-01T00:00:00Z", "2024-01-01T13:45:00 49500"},
      {"Pacific/Chatham", "2024-07-01T00:00:00Z", "2024-07-01T12:45:00 45900"},
      {"UTC", "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999 0"},  // before the epoch: floor, not truncation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::string(c.instant));
    ZoneScope zone(c.zone);
    EXPECT_EQ(local_text(to_local(at(c.instant))), c.local);
    // The part before the T is the local date, so the same row also checks local_date.
    EXPECT_EQ(format_date(local_date(at(c.instant))), c.local.substr(0, c.local.find('T')));
  }
}

TEST(LocalTime, DaysBeginAtLocalMidnightAndLastUntilTheNext) {
  struct Case {
    const char* zone;
    std::string_view day, start, end;
    std::chrono::hours length;
  };
  // The length follows from the offsets at both ends: in Chatham, 7 April 2024 starts at +13:45
  // and ends at +12:45, so it lasts 25 hours.
  const Case cases[] = {
      {"UTC", "2024-02-29", "2024-02-29T00:00:00Z", "2024-03-01T00:00:00Z", 24h},
      {"Europe/Paris", "2024-01-15", "2024-01-14T23:00:00Z", "2024-01-15T23:00:00Z", 24h},
      {"Europe/Paris", "2024-03-31", "2024-03-30T23:00:00Z", "2024-03-31T22:00:00Z", 23h},
      {"Europe/Paris", "2024-10-27", "2024-10-26T22:00:00Z", "2024-10-27T23:00:00Z", 25h},
      {"America/New_York", "2024-03-10", "2024-03-10T05:00:00Z", "2024-03-11T04:00:00Z", 23h},
      {"America/New_York", "2024-11-03", "2024-11-03T04:00:00Z", "2024-11-04T05:00:00Z", 25h},
      {"Asia/Kolkata", "2024-06-01", "2024-05-31T18:30:00Z", "2024-06-01T18:30:00Z", 24h},
      {"Pacific/Chatham", "2024-04-07", "2024-04-06T10:15:00Z", "2024-04-07T11:15:00Z", 25h},
      {"Pacific/Chatham", "2024-09-29", "2024-09-28T11:15:00Z", "2024-09-29T10:15:00Z", 23h},
      // Cuba moves its clocks at midnight: the day begins at 01:00.
      {"America/Havana", "2024-03-10", "2024-03-10T05:00:00Z", "2024-03-11T04:00:00Z", 23h},
      // Samoa skipped 30 December 2011 when it crossed the date line.
      {"Pacific/Apia", "2011-12-30", "2011-12-30T10:00:00Z", "2011-12-30T10:00:00Z", 0h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::string(c.day));
    ZoneScope zone(c.zone);
    const UtcRange range = local_day(date(c.day));
    EXPECT_EQ(format_timestamp(range.start, UtcDesignator::Z), c.start);
    EXPECT_EQ(format_timestamp(range.end, UtcDesignator::Z), c.end);
    EXPECT_EQ(range.end - range.start, c.length);
    // A skipped day is an empty range in which no instant carries its date, so these checks need a
    // length above zero. The end is exclusive: 1ns before it still belongs to the day, and 1ns
    // before the start belongs to an earlier one.
    if (c.length > 0h) {
      EXPECT_EQ(local_date(range.start), date(c.day));
      EXPECT_EQ(local_date(range.end - 1ns), date(c.day));
      EXPECT_LT(local_date(range.start - 1ns), date(c.day));
    }
  }
}

TEST(LocalTime, MidnightIsAbsentWhenSkippedAndTheEarlierWhenRepeated) {
  struct Case {
    const char* zone;
    std::string_view day;
    std::optional<std::string_view> midnight;
  };
  // On 3 November 2024 Havana shows 00:00 at 04:00Z with offset -4 and again at 05:00Z with offset
  // -5; the first is expected.
  const Case cases[] = {
      {"Europe/Paris", "2024-03-10", "2024-03-09T23:00:00Z"},
      {"Europe/Paris", "2024-10-27", "2024-10-26T22:00:00Z"},  // the clocks go back at 03:00, not midnight
      {"America/Havana", "2024-03-10", std::nullopt},          // 00:00 jumps to 01:00
      {"America/Havana", "2024-11-03", "2024-11-03T04:00:00Z"},  // 01:00 goes back to 00:00: twice midnight
      {"Pacific/Apia", "2011-12-30", std::nullopt},            // the whole day was skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::string(c.day));
    ZoneScope zone(c.zone);
    const std::optional<Timestamp> midnight = local_midnight(date(c.day));
    // ASSERT leaves the test on a mismatch, so c.midnight is known to hold a value when it is
    // dereferenced below.
    ASSERT_EQ(midnight.has_value(), c.midnight.has_value());
    if (midnight) {
      EXPECT_EQ(format_timestamp(*midnight, UtcDesignator::Z), *c.midnight);
    }
  }
}

// A clock that stands still, so the expected date does not depend on when the test runs.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(Timestamp now) : now_(now) {}
  Timestamp now() const override { return now_; }

 private:
  Timestamp now_;
};

TEST(LocalTime, TodayIsTheLocalDateOfTheClock) {
  // One instant, two dates: 22:30Z is 18:30 in New York, four hours behind, and 04:00 on the next
  // day in Kolkata, five and a half hours ahead.
  const FixedClock clock(at("2024-06-01T22:30:00Z"));
  {
    // The block ends this scope before the next zone is set.
    ZoneScope zone("America/New_York");
    EXPECT_EQ(format_date(local_today(clock)), "2024-06-01");
  }
  {
    ZoneScope zone("Asia/Kolkata");
    EXPECT_EQ(format_date(local_today(clock)), "2024-06-02");
  }
}

}  // namespace
}  // namespace orlix::time
