#include "notifications/notification_schedule.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "orlix/core/lowercase.h"
#include "orlix/core/local_time.h"

namespace orlix::notifications {
namespace {

constexpr std::chrono::seconds kDay{86'400};

std::optional<int> parse_number(std::string_view digits, int max) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// The instants whose local date and time are `date` and `time`: one on most days, none in a skipped hour, two in
// a repeated one.
std::vector<time::Timestamp> local_instants(time::Date date, time::TimeOfDay time) {
  const time::Timestamp naive = std::chrono::sys_days(date) + time.since_midnight;
  std::vector<time::Timestamp> found;
  for (const auto probe : {naive - kDay, naive, naive + kDay}) {
    const time::Timestamp candidate = naive - time::to_local(probe).utc_offset;
    const auto local = time::to_local(candidate);
    if (local.date != date || local.time != time) continue;
    if (std::find(found.begin(), found.end(), candidate) == found.end()) found.push_back(candidate);
  }
  return found;
}

}  // namespace

std::optional<Weekday> parse_weekday(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kNames{{
      {"mon", "monday"}, {"tue", "tuesday"}, {"wed", "wednesday"}, {"thu", "thursday"},
      {"fri", "friday"}, {"sat", "saturday"}, {"sun", "sunday"},
  }};
  const std::string lower = text::to_lowercase(text);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (lower == kNames[i].first || lower == kNames[i].second) return static_cast<Weekday>(i);
  }
  return std::nullopt;
}

std::optional<time::TimeOfDay> parse_hour_minute(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hours = parse_number(text.substr(0, colon), 23);
  const auto minutes = parse_number(text.substr(colon + 1), 59);
  if (!hours || !minutes) return std::nullopt;
  return time::TimeOfDay{std::chrono::hours(*hours) + std::chrono::minutes(*minutes)};
}

bool is_within_quiet_hours(time::Timestamp now, std::chrono::seconds utc_offset,
                           const records::NotificationSettings& settings) {
  if (!settings.quiet_hours_start || !settings.quiet_hours_end) return false;
  const auto start = parse_hour_minute(*settings.quiet_hours_start);
  const auto end = parse_hour_minute(*settings.quiet_hours_end);
  if (!start || !end) return false;
  const auto local = now + utc_offset;
  const auto at = local - std::chrono::floor<std::chrono::days>(local);
  if (start->since_midnight <= end->since_midnight) {
    return start->since_midnight <= at && at < end->since_midnight;
  }
  return at >= start->since_midnight || at < end->since_midnight;
}

time::Date week_monday(time::Date date) {
  const std::chrono::sys_days day(date);
  const unsigned from_monday = (std::chrono::weekday(day).iso_encoding() + 6) % 7;
  return time::Date(day - std::chrono::days(from_monday));
}

time::Timestamp weekly_review_moment(time::Timestamp now, const records::NotificationSettings& settings) {
  const Weekday weekday = parse_weekday(settings.weekly_review_day).value_or(0);
  const time::TimeOfDay at =
      parse_hour_minute(settings.weekly_review_time).value_or(time::TimeOfDay{std::chrono::hours(9)});
  const time::Date review_day(std::chrono::sys_days(week_monday(time::local_date(now))) + std::chrono::days(weekday));
  const auto instants = local_instants(review_day, at);
  return instants.size() == 1 ? instants.front() : now;
}

}  // namespace orlix::notifications
