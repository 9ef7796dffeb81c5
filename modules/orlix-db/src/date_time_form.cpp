/*
 * Parses a text by walking a form from left to right, with a cursor that moves through the text in
 * step. Each item fills part of a set of fields, which are combined into a UTC instant only after
 * the whole text has matched. Range checks are split: times and offsets are checked while reading,
 * the calendar date and the representable range at the end. A mismatch at any point gives nullopt.
 */
#include "date_time_form.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace orlix::db {
namespace {

using namespace std::chrono;

// Reading position in the text. The position never passes the end, so the subtraction in digits()
// cannot wrap around.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool literal(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` decimal digits.
  bool digits(int count, int& out) {
    if (text_.size() - pos_ < static_cast<std::size_t>(count)) return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      char c = text_[pos_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    // Moves only after all digits were accepted, so a failed read leaves both the position and the
    // output untouched.
    pos_ += static_cast<std::size_t>(count);
    out = value;
    return true;
  }
  // One or more digits read as a fraction of a second in nanoseconds.
  bool fraction(std::int64_t& nanos) {
    std::int64_t value = 0;
    int count = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Digits past the ninth are consumed but not added, which also keeps the value within range
      // however long the fraction is.
      if (count < 9) value = value * 10 + (text_[pos_] - '0');
      ++count;
      ++pos_;
    }
    if (count == 0) return false;
    // Scales short fractions up to nanoseconds: "5" has one digit, so it is multiplied by ten 8
    // times to 500000000.
    for (int i = count; i < 9; ++i) value *= 10;
    nanos = value;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The defaults matter for items the form leaves out: no seconds, no fraction and offset 0, meaning
// UTC. A form without a date item leaves month and day 0, which the date check refuses.
struct Fields {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  std::int64_t nanos = 0;
  int offset_minutes = 0;
};

bool read_hm(Cursor& in, Fields& f) {
  return in.digits(2, f.hour) && in.literal(':') && in.digits(2, f.minute) && f.hour <= 23 && f.minute <= 59;
}

bool read_item(Cursor& in, std::string_view item, Fields& f) {
  if (item == "%F") {
    // Only the digits are checked here; a month 13 or February 30 is refused later by date.ok().
    return in.digits(4, f.year) && in.literal('-') && in.digits(2, f.month) && in.literal('-') &&
           in.digits(2, f.day);
  }
  if (item == "%R") return read_hm(in, f);
  // A leap second written as 60 is refused.
  if (item == "%T") return read_hm(in, f) && in.literal(':') && in.digits(2, f.second) && f.second <= 59;
  // No dot is a match that leaves the fraction at 0, but a dot without a digit after it fails.
  if (item == "%.f") return !in.literal('.') || in.fraction(f.nanos);
  if (item == "%:z") {
    int sign = in.literal('+') ? 1 : (in.literal('-') ? -1 : 0);
    int hours = 0, minutes = 0;
    if (sign == 0 || !in.digits(2, hours) || !in.literal(':') || !in.digits(2, minutes)) return false;
    if (hours > 23 || minutes > 59) return false;
    // The sign covers hours and minutes together: "-05:30" becomes -330. Subtracting that later
    // turns 10:00 into 15:30 UTC.
    f.offset_minutes = sign * (hours * 60 + minutes);
    return true;
  }
  return false;  // an unknown item is a mistake in the form, which then matches nothing
}

}  // namespace

std::optional<time::Timestamp> parse_date_time_form(std::string_view text, std::string_view form) {
  Cursor in(text);
  Fields f;
  std::size_t i = 0;
  while (i < form.size()) {
    if (form[i] != '%') {
      if (!in.literal(form[i])) return std::nullopt;
      ++i;
      continue;
    }
    // Two items are three characters long, the others two. A lone "%" at the end of the form
    // reaches read_item() as an unknown item and fails.
    std::size_t length = form.compare(i, 3, "%.f") == 0 || form.compare(i, 3, "%:z") == 0 ? 3 : 2;
    if (!read_item(in, form.substr(i, length), f)) return std::nullopt;
    i += length;
  }
  if (!in.at_end()) return std::nullopt;

  year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)}, day{static_cast<unsigned>(f.day)}};
  if (!date.ok()) return std::nullopt;
  // Seconds fit an int64 for any four-digit year; the Timestamp's nanoseconds do not, so check before scaling.
  std::int64_t secs = sys_days(date).time_since_epoch().count() * std::int64_t{86400} + f.hour * 3600 +
                      f.minute * 60 + f.second - std::int64_t{f.offset_minutes} * 60;
  // This is 9223372035, one second inside what an int64 of nanoseconds can hold, leaving room to
  // add the fraction. Dates outside roughly 1677 to 2262 are therefore refused.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (secs > kMaxSeconds || secs < -kMaxSeconds) return std::nullopt;
  return time::Timestamp(seconds(secs) + nanoseconds(f.nanos));
}

}  // namespace orlix::db
