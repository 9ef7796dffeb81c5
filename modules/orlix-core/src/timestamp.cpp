/*
 * Converts dates, times of day and UTC timestamps to and from RFC 3339 style text. Writing appends
 * to a caller's string: the timestamp writer splits a nanosecond count into day and time of day,
 * then hands both to the date and time writers. Parsing moves one Scanner left to right through
 * the scan helpers, which fill plain field structs and stop at the first failure. The public
 * parsers then check for leftover text before they judge the calendar or build a value, so that
 * order decides which message a doubly wrong text gets.
 */
#include "orlix/core/timestamp.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace orlix::time {
namespace {

using std::chrono::days;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Appends `v` with at least `width` digits (zero-padded); `v` is not negative.
void append_padded(std::string& out, std::int64_t v, int width) {
  // A 64-bit value takes at most 19 digits and a sign, so the conversion cannot run out of room
  // and its error code is not looked at.
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  for (int i = static_cast<int>(end - buf); i < width; ++i) out += '0';
  out.append(buf, end);
}

// ".fff", ".ffffff" or ".fffffffff": the shortest of the three that holds the nanoseconds exactly.
void append_fraction(std::string& out, std::int64_t nanos) {
  if (nanos == 0) return;
  out += '.';
  // The width passed on keeps the leading zeros that give the digits their place: 120'000'000
  // becomes ".120", 5'000 becomes ".000005" and 1'500 needs all nine digits, ".000001500".
  if (nanos % 1'000'000 == 0) {
    append_padded(out, nanos / 1'000'000, 3);
  } else if (nanos % 1'000 == 0) {
    append_padded(out, nanos / 1'000, 6);
  } else {
    append_padded(out, nanos, 9);
  }
}

// Why a text did not parse; each has one fixed message.
enum class Failure { Invalid, TooShort, TooLong, OutOfRange, Impossible };

const char* message_of(Failure f) {
  switch (f) {
    case Failure::Invalid: return "input contains invalid characters";
    case Failure::TooShort: return "premature end of input";
    case Failure::TooLong: return "trailing input";
    case Failure::OutOfRange: return "input is out of range";
    case Failure::Impossible: return "no possible date and time matching input";
  }
  return "input contains invalid characters";
}

error::Error parse_error(Failure f) { return error::Error::parse(message_of(f)); }

// A forward reader over the text. A missing character is TooShort, a wrong one Invalid.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Neither peek nor skip checks bounds, so callers must rule out at_end() first.
  char peek() const { return text_[pos_]; }
  void skip() { ++pos_; }

  std::optional<Failure> expect(char c) {
    if (at_end()) return Failure::TooShort;
    if (text_[pos_] != c) return Failure::Invalid;
    ++pos_;
    return std::nullopt;
  }

  // Exactly `count` decimal digits.
  std::optional<Failure> digits(int count, std::int64_t& value) {
    // On failure the position stays at the offending character and the value holds only the digits
    // read so far, so it must not be used. Callers ask for two or four digits, far from overflow.
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end()) return Failure::TooShort;
      const char c = text_[pos_];
      if (c < '0' || c > '9') return Failure::Invalid;
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return std::nullopt;
  }

  // At least `min_count` digits, as many as follow; values past `limit` are OutOfRange.
  std::optional<Failure> digits_at_least(int min_count, std::int64_t limit, std::int64_t& value) {
    if (auto f = digits(min_count, value)) return f;
    while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_] - '0');
      // Testing after each extra digit keeps the value from growing past ten times the limit, so
      // even an endless run of digits cannot overflow. With limit 32767, "32768" goes from 3276 to
      // 32768 and fails. The first min_count digits are not tested, which is enough here because
      // four digits reach only 9999.
      if (value > limit) return Failure::OutOfRange;
      ++pos_;
    }
    return std::nullopt;
  }

  // The digits after a decimal point: 1 to 9 significant, any further ones ignored.
  std::optional<Failure> fraction(std::int64_t& nanos) {
    nanos = 0;
    if (at_end()) return Failure::TooShort;
    if (peek() < '0' || peek() > '9') return Failure::Invalid;
    std::int64_t scale = kNanosPerSecond;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      // The first digit is worth 100'000'000 ns, so ".5" gives 500'000'000. After nine digits the
      // scale is 1 and later digits are consumed without being added, which truncates rather than
      // rounds.
      if (scale > 1) {
        scale /= 10;
        nanos += (peek() - '0') * scale;
      }
      ++pos_;
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct DateFields {
  std::int64_t year = 0, month = 0, day = 0;
};

struct TimeFields {
  std::int64_t hour = 0, minute = 0, second = 0, nanos = 0;
};

// "YYYY-MM-DD"; with `signed_years`, also a sign followed by four or more digits.
std::optional<Failure> scan_date(Scanner& s, bool signed_years, DateFields& d) {
  if (signed_years && !s.at_end() && (s.peek() == '+' || s.peek() == '-')) {
    const bool negative = s.peek() == '-';
    s.skip();
    // The limit keeps the year inside what std::chrono::year can hold, also once negated, since
    // its range is symmetric. It makes the later narrowing in to_date harmless.
    if (auto f = s.digits_at_least(4, static_cast<int>(std::chrono::year::max()), d.year)) return f;
    if (negative) d.year = -d.year;
  } else if (auto f = s.digits(4, d.year)) {
    return f;
  }
  if (auto f = s.expect('-')) return f;
  if (auto f = s.digits(2, d.month)) return f;
  if (d.month < 1 || d.month > 12) return Failure::OutOfRange;
  if (auto f = s.expect('-')) return f;
  if (auto f = s.digits(2, d.day)) return f;
  // Only the plain range is checked here; the length of the month is left to to_date. "2023-02-32"
  // is therefore out of range, while "2023-02-30" passes and is later reported as impossible.
  if (d.day < 1 || d.day > 31) return Failure::OutOfRange;
  return std::nullopt;
}

// "HH:MM:SS" with an optional fraction; second 60 is let through for the caller to place.
std::optional<Failure> scan_time(Scanner& s, TimeFields& t) {
  if (auto f = s.digits(2, t.hour)) return f;
  if (t.hour > 23) return Failure::OutOfRange;
  if (auto f = s.expect(':')) return f;
  if (auto f = s.digits(2, t.minute)) return f;
  if (t.minute > 59) return Failure::OutOfRange;
  if (auto f = s.expect(':')) return f;
  if (auto f = s.digits(2, t.second)) return f;
  if (t.second > 60) return Failure::OutOfRange;
  if (!s.at_end() && s.peek() == '.') {
    s.skip();
    if (auto f = s.fraction(t.nanos)) return f;
  }
  return std::nullopt;
}

// "Z", "z" or "+HH:MM" / "-HH:MM", as seconds east of UTC.
std::optional<Failure> scan_offset(Scanner& s, std::int64_t& offset_seconds) {
  if (s.at_end()) return Failure::TooShort;
  const char sign = s.peek();
  if (sign == 'Z' || sign == 'z') {
    s.skip();
    offset_seconds = 0;
    return std::nullopt;
  }
  if (sign != '+' && sign != '-') return Failure::Invalid;
  s.skip();
  std::int64_t hours = 0, minutes = 0;
  if (auto f = s.digits(2, hours)) return f;
  if (hours > 23) return Failure::OutOfRange;
  if (auto f = s.expect(':')) return f;
  if (auto f = s.digits(2, minutes)) return f;
  if (minutes > 59) return Failure::OutOfRange;
  // The sign covers hours and minutes together: "-05:30" is -(18000 + 1800) = -19800.
  offset_seconds = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
  return std::nullopt;
}

std::optional<Date> to_date(const DateFields& d) {
  const Date date{std::chrono::year(static_cast<int>(d.year)), std::chrono::month(static_cast<unsigned>(d.month)),
                  std::chrono::day(static_cast<unsigned>(d.day))};
  // Catches days the month does not have, including 29 February outside leap years.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

void append_date(std::string& out, Date date) {
  const int year = static_cast<int>(date.year());
  if (year >= 0 && year <= 9999) {
    append_padded(out, year, 4);
  } else {
    out += year < 0 ? '-' : '+';
    // The sign is written separately because append_padded takes no negative values: year -5
    // becomes "-0005" and 10000 becomes "+10000", both of which parse_date reads back.
    append_padded(out, year < 0 ? -static_cast<std::int64_t>(year) : year, 4);
  }
  out += '-';
  append_padded(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  append_padded(out, static_cast<unsigned>(date.day()), 2);
}

void append_time(std::string& out, TimeOfDay time) {
  const std::int64_t total = time.since_midnight.count();
  assert(total >= 0 && total < (kSecondsPerDay + 1) * kNanosPerSecond);
  std::int64_t secs = total / kNanosPerSecond;
  const std::int64_t nanos = total % kNanosPerSecond;
  // The 86401st second of a day is the leap second 23:59:60.
  const bool leap = secs >= kSecondsPerDay;
  // Without this step the hour would come out as 24. For 86400.5 s, the hour and minute are taken
  // from second 86399, giving 23:59, and the seconds field is forced to 60: "23:59:60.500".
  if (leap) secs = kSecondsPerDay - 1;
  append_padded(out, secs / 3600, 2);
  out += ':';
  append_padded(out, secs / 60 % 60, 2);
  out += ':';
  append_padded(out, leap ? 60 : secs % 60, 2);
  append_fraction(out, nanos);
}

void append_timestamp(std::string& out, Timestamp ts, UtcDesignator designator) {
  // Split in whole seconds: turning a day count back into nanoseconds overflows near Timestamp::min().
  const std::int64_t count = ts.time_since_epoch().count();
  std::int64_t secs = count / kNanosPerSecond;
  std::int64_t nanos = count % kNanosPerSecond;
  // Division truncates toward zero, so instants before 1970 need a borrow here and again for the
  // day. A count of -1 becomes second -1 with 999'999'999 ns, then day -1 with second 86399:
  // 1969-12-31T23:59:59.999999999. The second of day stays below 86400, so a timestamp is never
  // written with second 60.
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --secs;
  }
  std::int64_t day = secs / kSecondsPerDay;
  std::int64_t second_of_day = secs % kSecondsPerDay;
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --day;
  }
  append_date(out, Date{std::chrono::sys_days{days{day}}});
  out += 'T';
  append_time(out, TimeOfDay{seconds{second_of_day} + nanoseconds{nanos}});
  out += designator == UtcDesignator::Z ? "Z" : "+00:00";
}

std::string format_date(Date date) {
  std::string out;
  append_date(out, date);
  return out;
}

std::string format_time(TimeOfDay time) {
  std::string out;
  append_time(out, time);
  return out;
}

std::string format_timestamp(Timestamp ts, UtcDesignator designator) {
  std::string out;
  // The longest result, with nine fraction digits and "+00:00", is 35 characters, so one
  // allocation is enough.
  out.reserve(40);
  append_timestamp(out, ts, designator);
  return out;
}

Result<Timestamp> parse_rfc3339(std::string_view text) {
  Scanner s(text);
  // Signed years are refused here, unlike in parse_date.
  DateFields d;
  if (auto f = scan_date(s, false, d)) return parse_error(*f);
  if (s.at_end()) return parse_error(Failure::TooShort);
  if (s.peek() != 'T' && s.peek() != 't' && s.peek() != ' ') return parse_error(Failure::Invalid);
  s.skip();
  TimeFields t;
  if (auto f = scan_time(s, t)) return parse_error(*f);
  std::int64_t offset_seconds = 0;
  if (auto f = scan_offset(s, offset_seconds)) return parse_error(*f);
  if (!s.at_end()) return parse_error(Failure::TooLong);

  const auto date = to_date(d);
  if (!date) return parse_error(Failure::Impossible);
  // Four-digit years keep the seconds far inside 64 bits; only the nanosecond count can overflow.
  const std::int64_t utc_seconds = std::chrono::sys_days(*date).time_since_epoch().count() * kSecondsPerDay +
                                   t.hour * 3600 + t.minute * 60 + t.second - offset_seconds;
  // The range test needs the wider type: the end of year 9999 is about 2.5e11 seconds, but 2.5e20
  // nanoseconds, beyond the 9.2e18 that 64 bits hold.
  const __int128 utc_nanos = static_cast<__int128>(utc_seconds) * kNanosPerSecond + t.nanos;
  if (utc_nanos > std::numeric_limits<std::int64_t>::max() || utc_nanos < std::numeric_limits<std::int64_t>::min()) {
    return parse_error(Failure::OutOfRange);
  }
  return Timestamp{nanoseconds{static_cast<std::int64_t>(utc_nanos)}};
}

Result<Date> parse_date(std::string_view text) {
  Scanner s(text);
  DateFields d;
  if (auto f = scan_date(s, true, d)) return parse_error(*f);
  if (!s.at_end()) return parse_error(Failure::TooLong);
  const auto date = to_date(d);
  if (!date) return parse_error(Failure::Impossible);
  return *date;
}

Result<TimeOfDay> parse_time(std::string_view text) {
  Scanner s(text);
  TimeFields t;
  if (auto f = scan_time(s, t)) return parse_error(*f);
  if (!s.at_end()) return parse_error(Failure::TooLong);
  // A time of day has no next day to roll into, so second 60 is accepted only at 23:59. It is kept
  // as 86400 s plus the fraction, the form append_time turns back into 23:59:60.
  if (t.second == 60 && (t.hour != 23 || t.minute != 59)) return parse_error(Failure::Impossible);
  return TimeOfDay{seconds{t.hour * 3600 + t.minute * 60 + t.second} + nanoseconds{t.nanos}};
}

}  // namespace orlix::time
