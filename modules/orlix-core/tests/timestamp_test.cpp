/*
 * Checks the writing and reading of dates, times of day and UTC timestamps with nanosecond
 * precision. The format tests fix the exact text, the parse tests fix the value or the exact
 * reason for refusal, and the round trips tie the two together. Refusals from the three parsers go
 * through one helper: failure_of reduces a result to its error, and expect_parse_failures compares
 * kind and message. The tables favour the edges, such as the smallest and largest Timestamp, leap
 * seconds and years outside four digits.
 */
#include "orlix/core/timestamp.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>

namespace orlix::time {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The date has to lie within what a Timestamp can hold, roughly the years 1677 to 2262.
Timestamp at(year_month_day date, nanoseconds since_midnight) { return sys_days{date} + since_midnight; }

// Years 0 to 9999 are padded to four digits and carry no sign. Outside that range a sign is
// written, so that 10000 becomes "+10000", and a negative year still has at least four digits, so
// that -1 becomes "-0001".
TEST(FormatDate, FourDigitYearsAndSignedOutsiders) {
  struct Case {
    Date date;
    const char* expected;
  };
  const Case cases[] = {
      {year{2024} / 5 / 1, "2024-05-01"},
      {year{0} / 1 / 1, "0000-01-01"},
      {year{33} / 12 / 9, "0033-12-09"},
      {year{9999} / 12 / 31, "9999-12-31"},
      {year{10000} / 1 / 1, "+10000-01-01"},
      {year{-1} / 12 / 31, "-0001-12-31"},
      {year{-12345} / 6 / 7, "-12345-06-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_date(c.date), c.expected);
  }
}

// The fraction has zero, three, six or nine digits, the shortest group that loses nothing: 250us
// needs six and gives ".000250". A value of 24h or more stands for a leap second and is written as
// second 60, so 24h + 500ms gives "23:59:60.500".
TEST(FormatTime, FractionOnlyAsLongAsNeeded) {
  struct Case {
    nanoseconds since_midnight;
    const char* expected;
  };
  const Case cases[] = {
      {0ns, "00:00:00"},
      {9h + 5min, "09:05:00"},
      {9h + 5min + 250ms, "09:05:00.250"},
      {9h + 5min + 250us, "09:05:00.000250"},
      {9h + 5min + 250ns, "09:05:00.000000250"},
      {23h + 59min + 59s + 999999999ns, "23:59:59.999999999"},
      {24h, "23:59:60"},
      {24h + 500ms, "23:59:60.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_time(TimeOfDay{c.since_midnight}), c.expected);
  }
}

// The designator changes only the ending; date, time and fraction stay the same. One nanosecond
// before the epoch falls on day -1 with 23:59:59.999999999 left over, where truncation would give
// day 0 and a negative time.
TEST(FormatTimestamp, BothUtcDesignators) {
  struct Case {
    Timestamp ts;
    const char* z;
    const char* plus_zero;
  };
  const Case cases[] = {
      {at(year{2024} / 5 / 1, 8h + 30min), "2024-05-01T08:30:00Z", "2024-05-01T08:30:00+00:00"},
      {at(year{2024} / 5 / 1, 8h + 30min + 120ms), "2024-05-01T08:30:00.120Z", "2024-05-01T08:30:00.120+00:00"},
      {at(year{2026} / 7 / 19, 8h + 5min + 3s + 1500us), "2026-07-19T08:05:03.001500Z",
       "2026-07-19T08:05:03.001500+00:00"},
      {at(year{2026} / 7 / 19, 8h + 5min + 3s + 123456789ns), "2026-07-19T08:05:03.123456789Z",
       "2026-07-19T08:05:03.123456789+00:00"},
      {Timestamp{}, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00+00:00"},
      // Before the epoch the day is found by flooring, not truncation.
      {Timestamp{} - 1ns, "1969-12-31T23:59:59.999999999Z", "1969-12-31T23:59:59.999999999+00:00"},
      {Timestamp::min(), "1677-09-21T00:12:43.145224192Z", "1677-09-21T00:12:43.145224192+00:00"},
      {Timestamp::max(), "2262-04-11T23:47:16.854775807Z", "2262-04-11T23:47:16.854775807+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(format_timestamp(c.ts, UtcDesignator::Z), c.z);
    EXPECT_EQ(format_timestamp(c.ts, UtcDesignator::PlusZero), c.plus_zero);
  }
}

// The offset is subtracted to reach UTC: 03:00 at -05:30 is 08:30, and 08:29 on March 2 at +23:59
// is 08:30 on March 1. Digits after the ninth are dropped without rounding, so ".1234567899999"
// reads as 123456789ns. A lower-case "t" or "z" and a space between date and time are accepted.
TEST(ParseRfc3339, AcceptsOffsetsAndFractions) {
  struct Case {
    const char* text;
    Timestamp expected;
  };
  const Timestamp base = at(year{2025} / 3 / 1, 8h + 30min);
  const Case cases[] = {
      {"2025-03-01T08:30:00Z", base},
      {"2025-03-01t08:30:00z", base},
      {"2025-03-01 08:30:00Z", base},
      {"2025-03-01T09:30:00+01:00", base},
      {"2025-03-01T03:00:00-05:30", base},
      {"2025-03-01T08:30:00+00:00", base},
      {"2025-03-01T08:30:00-00:00", base},
      {"2025-03-02T08:29:00+23:59", base},
      {"2025-03-01T08:30:00.5Z", base + 500ms},
      {"2025-03-01T08:30:00.000250Z", base + 250us},
      {"2025-03-01T08:30:00.123456789Z", base + 123456789ns},
      {"2025-03-01T08:30:00.1234567899999Z", base + 123456789ns},
      {"2025-03-01T00:30:00.5-08:00", base + 500ms},
      {"2024-02-29T00:00:00Z", at(year{2024} / 2 / 29, 0ns)},
      // A leap second cannot be held by a Timestamp; it reads as the next second.
      {"2016-12-31T23:59:60Z", at(year{2017} / 1 / 1, 0ns)},
      {"1677-09-21T00:12:43.145224192Z", Timestamp::min()},
      {"2262-04-11T23:47:16.854775807Z", Timestamp::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    EXPECT_EQ(*parsed, c.expected);
  }
}

// A text that must be refused, with the complete message expected for it.
struct FailureCase {
  const char* text;
  const char* reason;
};

// Takes a pointer range so that tables of any length can share it, and a callback that returns the
// error, or nullopt if the text parsed. A row that parses ends the helper there, since no error is
// left to inspect, and the remaining rows are not run.
void expect_parse_failures(const FailureCase* begin, const FailureCase* end,
                           const std::function<std::optional<error::Error>(std::string_view)>& parse) {
  for (const FailureCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->text);
    const auto failure = parse(c->text);
    ASSERT_TRUE(failure.has_value()) << "parsed";
    EXPECT_EQ(failure->kind(), error::ErrorKind::Parse);
    EXPECT_EQ(failure->message(), c->reason);
  }
}

// Drops the value type, so that parsers returning a Timestamp, a Date or a time of day fit the
// same callback.
template <class T>
std::optional<error::Error> failure_of(const Result<T>& r) {
  if (r) return std::nullopt;
  return r.error();
}

// The reason depends on how the text fails. Text that is correct but stops early is premature, and
// a wrong character in a position is invalid, as the "-" after "2025-3" shows. Anything after a
// complete timestamp is trailing. A field beyond its own limits, such as day 32, is out of range,
// while fields that are fine alone but form no real date, such as 2025-02-29, are not possible.
// The time ending in 854775808 is one nanosecond past Timestamp::max().
TEST(ParseRfc3339, ReportsWhyTextIsRefused) {
  const FailureCase cases[] = {
      {"", "premature end of input"},
      {"x", "input contains invalid characters"},
      {"2025", "premature end of input"},
      {"2025-03-01", "premature end of input"},
      {"2025-03-01T08:30", "premature end of input"},
      {"2025-03-01T08:30:00", "premature end of input"},
      {"2025-03-01T08:30:00.", "premature end of input"},
      {"2025-03-01T08:30:00+01", "premature end of input"},
      {"2025-03-01T08:30:00+01:0", "premature end of input"},
      {"2025-3-01T08:30:00Z", "input contains invalid characters"},
      {"2025/03/01T08:30:00Z", "input contains invalid characters"},
      {"2025-03-01X08:30:00Z", "input contains invalid characters"},
      {"2025-03-01T08:30:00.Z", "input contains invalid characters"},
      {"2025-03-01T08:30:00+0100", "input contains invalid characters"},
      {"2025-03-01T08:30:00 UTC", "input contains invalid characters"},
      {"+2025-03-01T08:30:00Z", "input contains invalid characters"},
      {"2025-03-01T08:30:00Zjunk", "trailing input"},
      {"2025-03-01T08:30:00+01:00 ", "trailing input"},
      {"2025-13-01T00:00:00Z", "input is out of range"},
      {"2025-00-01T00:00:00Z", "input is out of range"},
      {"2025-03-32T00:00:00Z", "input is out of range"},
      {"2025-03-01T24:00:00Z", "input is out of range"},
      {"2025-03-01T08:60:00Z", "input is out of range"},
      {"2025-03-01T08:30:61Z", "input is out of range"},
      {"2025-03-01T08:30:00+24:00", "input is out of range"},
      {"2025-03-01T08:30:00+01:60", "input is out of range"},
      {"1600-01-01T00:00:00Z", "input is out of range"},
      {"2262-04-11T23:47:16.854775808Z", "input is out of range"},
      {"2025-02-29T00:00:00Z", "no possible date and time matching input"},
      {"2025-04-31T00:00:00Z", "no possible date and time matching input"},
  };
  expect_parse_failures(std::begin(cases), std::end(cases),
                        [](std::string_view t) { return failure_of(parse_rfc3339(t)); });
}

// The samples need fractions of zero, six and nine digits, and one lies before the epoch. Since
// nothing is cut off in writing, the value read back must be exactly equal under both designators.
TEST(ParseRfc3339, RoundTripsTheWrittenForms) {
  const Timestamp samples[] = {at(year{2024} / 5 / 1, 8h + 30min), at(year{2026} / 7 / 19, 8h + 5min + 1500us),
                               at(year{1999} / 12 / 31, 23h + 59min + 59s + 7ns), Timestamp{} - 1ns};
  for (const Timestamp ts : samples) {
    for (const UtcDesignator d : {UtcDesignator::Z, UtcDesignator::PlusZero}) {
      const std::string text = format_timestamp(ts, d);
      SCOPED_TRACE(text);
      const auto parsed = parse_rfc3339(text);
      ASSERT_TRUE(parsed);
      EXPECT_EQ(*parsed, ts);
    }
  }
}

// A signed year is read as well as a plain one.
TEST(ParseDate, ReadsWrittenDates) {
  struct Case {
    const char* text;
    Date expected;
  };
  const Case cases[] = {
      {"2024-02-29", year{2024} / 2 / 29},
      {"0000-01-01", year{0} / 1 / 1},
      {"+10000-01-01", year{10000} / 1 / 1},
      {"-0001-12-31", year{-1} / 12 / 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_date(c.text);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    EXPECT_EQ(*parsed, c.expected);
    // Writing the date again must give the same text, so these rows also pin the sign and the
    // padding.
    EXPECT_EQ(format_date(*parsed), c.text);
  }

  // "24-02-29" fails at its third character, where a digit of the year is still due.
  // "+99999-01-01" has a readable shape, but std::chrono::year ends at 32767.
  const FailureCase failures[] = {
      {"", "premature end of input"},
      {"2024-02", "premature end of input"},
      {"24-02-29", "input contains invalid characters"},
      {"2024-02-29T", "trailing input"},
      {"2024-13-01", "input is out of range"},
      {"+99999-01-01", "input is out of range"},
      {"2023-02-29", "no possible date and time matching input"},
  };
  expect_parse_failures(std::begin(failures), std::end(failures),
                        [](std::string_view t) { return failure_of(parse_date(t)); });
}

// Second 60 is read at 23:59 and gives 24h, the same value that format_time writes as "23:59:60".
// Ten nines after 23:59:59 are cut to nine; rounding them would reach 24h and turn the time into a
// leap second.
TEST(ParseTime, ReadsWrittenTimes) {
  struct Case {
    const char* text;
    nanoseconds expected;
  };
  const Case cases[] = {
      {"00:00:00", 0ns},
      {"09:05:00.250", 9h + 5min + 250ms},
      {"09:05:00.000000250", 9h + 5min + 250ns},
      {"23:59:59.9999999999", 23h + 59min + 59s + 999999999ns},
      {"23:59:60", 24h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_time(c.text);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    EXPECT_EQ(parsed->since_midnight, c.expected);
  }

  // "12:30:60" is refused as impossible and not as out of range, because 60 is a legal second in
  // itself but not at that minute. A plain time takes no offset, so the "Z" counts as trailing
  // input.
  const FailureCase failures[] = {
      {"", "premature end of input"},
      {"09:05", "premature end of input"},
      {"9:05:00", "input contains invalid characters"},
      {"09:05:00Z", "trailing input"},
      {"24:00:00", "input is out of range"},
      {"12:30:60", "no possible date and time matching input"},
  };
  expect_parse_failures(std::begin(failures), std::end(failures),
                        [](std::string_view t) { return failure_of(parse_time(t)); });
}

}  // namespace
}  // namespace orlix::time
