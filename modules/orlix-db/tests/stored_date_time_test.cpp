/*
 * Fixes how stored date-times are read and written: text in RFC 3339 or a looser form, numbers as
 * Unix seconds or Julian days, and output in one normal form with an offset. Most tests are tables
 * of inputs and expected results, and parsed instants are formatted again so that a mismatch shows
 * as readable text. Two tests let SQLite produce the values and read them through read_field,
 * which must arrive at the instant SQLite meant.
 */
#include "orlix/db/stored_date_time.h"

#include <gtest/gtest.h>

#include <string>

#include "date_time_form.h"
#include "db_test_support.h"
#include "orlix/db/field_codec.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;
using testing::exec;
using testing::open_memory;
using testing::select_row;

// Folds both outcomes into one string, the instant rewritten in UTC or the message after "err:",
// so that one table can hold accepted and refused texts.
std::string parsed(std::string_view text) {
  auto ts = parse_stored_date_time(text);
  return ts ? format_stored_date_time(*ts) : "err:" + ts.error().message();
}

TEST(StoredDateTimeTest, TextIsReadAsRfc3339OrOneOfTheFallbackForms) {
  struct Case {
    const char* text;
    const char* expect;  // the instant in the written form, or "err:..."
  };
  // Offsets are subtracted to reach UTC: 08:05:03-01:30 becomes 09:35:03, and 00:30+05:30 falls
  // back to 19:00 on the day before. Fraction digits past the ninth are cut. Nothing is trimmed or
  // rolled over, so a trailing space, a bare point, hour 24 and 30 February are all refused, as is
  // a date without a time.
  const Case kCases[] = {
      // RFC 3339, as the application writes it
      {"2026-07-19T08:05:03+00:00", "2026-07-19T08:05:03+00:00"},
      {"2026-07-19T10:05:03.120+02:00", "2026-07-19T08:05:03.120+00:00"},
      // "%F %T%.f": what CURRENT_TIMESTAMP and datetime('now') store
      {"2026-07-19 08:05:03", "2026-07-19T08:05:03+00:00"},
      {"2026-07-19 08:05:03.25", "2026-07-19T08:05:03.250+00:00"},
      {"2026-07-19 08:05:03.1234567891", "2026-07-19T08:05:03.123456789+00:00"},
      // "%F %R", "%F %RZ", "%F %R%:z"
      {"2026-07-19 08:05", "2026-07-19T08:05:00+00:00"},
      {"2026-07-19 08:05Z", "2026-07-19T08:05:00+00:00"},
      {"2026-07-19 08:05+02:00", "2026-07-19T06:05:00+00:00"},
      // "%F %T%.fZ", "%F %T%.f%:z"
      {"2026-07-19 08:05:03.5Z", "2026-07-19T08:05:03.500+00:00"},
      {"2026-07-19 08:05:03-01:30", "2026-07-19T09:35:03+00:00"},
      // "%FT%R", "%FT%RZ", "%FT%R%:z"
      {"2026-07-19T08:05", "2026-07-19T08:05:00+00:00"},
      {"2026-07-19T08:05Z", "2026-07-19T08:05:00+00:00"},
      {"2026-07-19T00:30+05:30", "2026-07-18T19:00:00+00:00"},
      // "%FT%T%.f" (no offset: UTC)
      {"2026-07-19T08:05:03", "2026-07-19T08:05:03+00:00"},
      {"2026-07-19T08:05:03.000001", "2026-07-19T08:05:03.000001+00:00"},
      // refused
      {"garbage", "err:\"garbage\" is not a date-time"},
      {"", "err:\"\" is not a date-time"},
      {"2026-07-19", "err:\"2026-07-19\" is not a date-time"},
      {"2026-02-30 08:05:03", "err:\"2026-02-30 08:05:03\" is not a date-time"},
      {"2026-07-19 24:00", "err:\"2026-07-19 24:00\" is not a date-time"},
      {"2026-07-19 08:05:03.", "err:\"2026-07-19 08:05:03.\" is not a date-time"},
      {"2026-07-19 08:05:03 ", "err:\"2026-07-19 08:05:03 \" is not a date-time"},
      {"2026-07-19 08:05+2:00", "err:\"2026-07-19 08:05+2:00\" is not a date-time"},
      {"2026-7-19 08:05", "err:\"2026-7-19 08:05\" is not a date-time"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.expect);
  }
}

// Each form on its own: a form accepts exactly its own shape, so the order of the list decides nothing
// beyond which form reports a match.
TEST(DateTimeFormTest, AFormMatchesOnlyItsOwnShape) {
  struct Case {
    const char* form;
    const char* text;
    bool matches;
  };
  // Second 60 and an offset of 24 hours are outside the accepted ranges. The last row shows that a
  // form with the unsupported %Q yields no match, even for a text whose date part fits.
  const Case kCases[] = {
      {"%F %R", "2026-07-19 08:05", true},
      {"%F %R", "2026-07-19 08:05:03", false},
      {"%F %T%.f", "2026-07-19 08:05", false},
      {"%F %T%.f", "2026-07-19 08:05:03", true},
      {"%F %T%.f", "2026-07-19 08:05:03.7", true},
      {"%F %T%.f", "2026-07-19 08:05:60", false},
      {"%F %RZ", "2026-07-19 08:05", false},
      {"%F %R%:z", "2026-07-19 08:05Z", false},
      {"%F %R%:z", "2026-07-19 08:05+24:00", false},
      {"%FT%R", "2026-07-19 08:05", false},
      {"%F %Q", "2026-07-19 08:05", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.form) + " / " + c.text);
    EXPECT_EQ(parse_date_time_form(c.text, c.form).has_value(), c.matches);
  }
}

TEST(StoredDateTimeTest, NumbersAreUnixSecondsOrJulianDays) {
  // A value-initialised Timestamp is 1970-01-01T00:00:00 UTC.
  const time::Timestamp epoch{};
  EXPECT_EQ(date_time_from_unix_seconds(0).value(), epoch);
  // Julian days begin at noon, so the midnight that starts 1970 carries the half day.
  EXPECT_EQ(date_time_from_julian_day(2440587.5).value(), epoch);
  EXPECT_EQ(format_stored_date_time(date_time_from_unix_seconds(1784448303).value()), "2026-07-19T08:05:03+00:00");
  // 2^40 seconds is more than 34,000 years past 1970. Such a count, and the huge Julian day below,
  // must come back as an error instead of wrapping to a wrong instant.
  EXPECT_EQ(date_time_from_unix_seconds(std::int64_t{1} << 40).error().message(), "input is out of range");
  EXPECT_EQ(date_time_from_julian_day(1e300).error().message(), "input is out of range");
}

// What SQLite itself stores and computes must read back as the same instant.
TEST(StoredDateTimeTest, ValuesMadeBySqliteReadAsTheSameInstant) {
  auto conn = open_memory();
  // The columns cover three storage types: text, integers read as Unix seconds and reals read as
  // Julian days. A double near 2.46 million days moves in steps of about 40 microseconds, so
  // getting exactly .120 back needs rounding to a coarser unit.
  Row row = select_row(conn,
                       "SELECT '2026-07-19 08:05:03' AS text_form, 0 AS unix_zero, 2440587.5 AS julian_epoch,"
                       " julianday('2026-07-19 08:05:03.120') AS julian, unixepoch('2026-07-19 08:05:03') AS unix");
  struct Case {
    const char* column;
    const char* expect;
  };
  const Case kCases[] = {
      {"text_form", "2026-07-19T08:05:03+00:00"},  {"unix_zero", "1970-01-01T00:00:00+00:00"},
      {"julian_epoch", "1970-01-01T00:00:00+00:00"}, {"julian", "2026-07-19T08:05:03.120+00:00"},
      {"unix", "2026-07-19T08:05:03+00:00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    auto ts = read_field<time::Timestamp>(row, "", c.column);
    ASSERT_TRUE(ts) << ts.error().to_string();
    EXPECT_EQ(format_stored_date_time(*ts), c.expect);
  }
}

TEST(StoredDateTimeTest, CurrentTimestampDefaultsReadAsTheInstantSqliteMeant) {
  auto conn = open_memory();
  exec(conn,
       "CREATE TABLE t (id INTEGER PRIMARY KEY, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
       "INSERT INTO t DEFAULT VALUES;");
  // Both columns derive from the one stored text, read once directly and once through SQLite's own
  // conversion, so the comparison holds whatever the current time is.
  Row row = select_row(conn, "SELECT created_at, unixepoch(created_at) AS unix FROM t");
  auto from_text = read_field<time::Timestamp>(row, "", "created_at");
  auto from_unix = read_field<time::Timestamp>(row, "", "unix");
  ASSERT_TRUE(from_text && from_unix);
  EXPECT_EQ(*from_text, *from_unix);
}

TEST(StoredDateTimeTest, WrittenFormsCarryTheFractionRuleAndTheOffset) {
  const time::Timestamp base = sys_days{std::chrono::year{2026} / 7 / 19} + 8h + 5min + 3s;
  struct Case {
    OffsetDateTime value;
    const char* expect;
  };
  // The fraction is written with no digits, three, six or nine, whichever is the shortest that
  // loses nothing. The offset shifts the written clock time, not the instant: 08:05:03 at -570
  // minutes is 22:35:03 on the previous day with -09:30.
  const Case kCases[] = {
      {{base, 0min}, "2026-07-19T08:05:03+00:00"},
      {{base + 120ms, 0min}, "2026-07-19T08:05:03.120+00:00"},
      {{base + 123456us, 0min}, "2026-07-19T08:05:03.123456+00:00"},
      {{base + 123456789ns, 0min}, "2026-07-19T08:05:03.123456789+00:00"},
      {{base, 120min}, "2026-07-19T10:05:03+02:00"},
      {{base, -570min}, "2026-07-18T22:35:03-09:30"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(format_stored_date_time(c.value), c.expect);
    // A plain Timestamp has no offset and is written with +00:00, so it can match only the cases
    // whose offset is zero.
    if (c.value.offset == 0min) {
      EXPECT_EQ(format_stored_date_time(c.value.utc), c.expect);
    }
    // Reading gives back the instant alone; the offset has been applied and is not kept.
    EXPECT_EQ(parse_stored_date_time(c.expect).value(), c.value.utc);
  }
}

}  // namespace
}  // namespace orlix::db
