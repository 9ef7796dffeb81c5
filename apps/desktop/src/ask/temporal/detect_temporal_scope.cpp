/*
 * Maps the first period phrase recognised in a question to a labelled span of local time, counted
 * from the reference instant. The input is normalised once, then the phrase families are tried in
 * a fixed order, the relative phrases before month names and bare day numbers. That order matters
 * because some phrases contain others. A boundary that cannot be computed mostly yields no scope,
 * though a few starts fall back to a later instant.
 */
#include "ask/temporal/detect_temporal_scope.h"

#include <chrono>
#include <initializer_list>
#include <string>

#include "ask/temporal/date_phrases.h"
#include "ask/temporal/local_days.h"
#include "orlix/core/local_time.h"

namespace orlix::ask::temporal {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using time::Date;
using time::Timestamp;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> phrases) {
  for (const std::string_view phrase : phrases) {
    if (contains_phrase(text, phrase)) return true;
  }
  return false;
}

// Both arguments are instants within days, and the end is extended to the close of the last day.
// Passing the same instant twice gives a one-day scope.
std::optional<TemporalScope> whole_days(std::string_view label, std::optional<Timestamp> start,
                                        std::optional<Timestamp> last_day) {
  if (!start || !last_day) return std::nullopt;
  return TemporalScope{label, *start, local_day_end(*last_day)};
}

struct Today {
  Date date;
  Timestamp start;  // its local midnight, or the reference instant when the clocks skipped midnight
  int weekday = 0;  // Monday 0 .. Sunday 6
};

// A month name with or without a day: family 9.
std::optional<TemporalScope> named_month_scope(std::string_view text, unsigned month, const Today& today) {
  const std::optional<unsigned> day = find_day_near_month(text, month);
  const std::optional<int> written_year = find_year(text);
  int year = written_year.value_or(static_cast<int>(today.date.year()));
  if (!written_year) {
    // With 10 March 2025 as today, "12 mars" means 2024 because 12 is after 10. "mars" alone
    // counts as day 1 and stays in 2025.
    const unsigned current_month = static_cast<unsigned>(today.date.month());
    const unsigned current_day = static_cast<unsigned>(today.date.day());
    // Without a year a date still to come this year means last year's.
    if (month > current_month || (month == current_month && day.value_or(1) > current_day)) --year;
  }
  const std::chrono::year y{year};
  const std::chrono::month m{month};
  if (day) {
    const Date named{y, m, std::chrono::day{*day}};
    // Catches days the month lacks, such as 31 February, or 29 February outside a leap year.
    if (!named.ok()) return std::nullopt;
    const std::optional<Timestamp> start = local_day_start(named);
    return whole_days("named_day", start, start);
  }
  const std::optional<Timestamp> start = local_day_start(Date{y, m, std::chrono::day{1}});
  if (!start) return std::nullopt;
  // The current month is still running, so its scope ends with today rather than with the month's
  // last day.
  if (y == today.date.year() && m == today.date.month()) {
    return TemporalScope{"named_month", *start, local_day_end(today.start)};
  }
  // Adding a day to the month's last date carries over the year: 31 December 2024 leads to 1
  // January 2025. The scope ends one second before that day starts.
  const std::optional<Timestamp> next = local_day_start(Date{sys_days(Date{y / m / std::chrono::last}) + days(1)});
  if (!next) return std::nullopt;
  return TemporalScope{"named_month", *start, *next - std::chrono::seconds(1)};
}

// An article and a day number: family 10. The day is this month's unless it is still to come, then last month's.
std::optional<TemporalScope> day_of_month_scope(unsigned day, const Today& today) {
  std::chrono::year_month month = today.date.year() / today.date.month();
  // Month arithmetic carries the year, so January goes back to December of the year before.
  if (day > static_cast<unsigned>(today.date.day())) month -= std::chrono::months(1);
  const Date named{month / std::chrono::day{day}};
  // On 10 March "le 31" points to February, which has no such day, so there is no scope.
  if (!named.ok()) return std::nullopt;
  const std::optional<Timestamp> start = local_day_start(named);
  return whole_days("day_of_month", start, start);
}

}  // namespace

std::optional<TemporalScope> detect_temporal_scope(std::string_view input, Timestamp reference) {
  const std::string text = normalize_temporal_text(input);
  Today today;
  today.date = time::local_date(reference);
  today.start = local_day_start(today.date).value_or(reference);
  // The ISO encoding runs from Monday 1 to Sunday 7; taking one away gives the number of days
  // since Monday.
  today.weekday = static_cast<int>(std::chrono::weekday(sys_days(today.date)).iso_encoding()) - 1;
  const auto days_ago = [&](int n) { return local_day_start_days_ago(reference, n); };

  // Must precede the next test, since "avant-hier" also contains the token "hier".
  if (contains_any(text, {"avant-hier", "avant hier"})) {
    const auto start = days_ago(2);
    return whole_days("day_before_yesterday", start, start);
  }
  if (contains_any(text, {"hier", "yesterday"})) {
    const auto start = days_ago(1);
    return whole_days("yesterday", start, start);
  }
  if (contains_any(text, {"aujourd'hui", "aujourd hui", "auj", "today", "ce matin", "this morning"})) {
    return whole_days("today", today.start, today.start);
  }
  if (contains_any(text, {"cette semaine", "this week"})) {
    return whole_days("this_week", days_ago(today.weekday), today.start);
  }
  if (contains_any(text, {"la semaine derniere", "semaine derniere", "last week"})) {
    // On a Wednesday the weekday is 2, so the scope runs from 9 days ago, a Monday, to 3 days ago,
    // the Sunday.
    return whole_days("last_week", days_ago(today.weekday + 7), days_ago(today.weekday + 1));
  }
  // Tested before the vaguer family below, whose "derniers jours" also occurs in "7 derniers
  // jours".
  if (contains_any(text, {"sept derniers jours", "7 derniers jours", "last seven days", "last 7 days",
                          "past seven days", "past 7 days"})) {
    // Six days back plus today makes seven.
    return whole_days("last_seven_days", days_ago(6), today.start);
  }
  if (contains_any(text, {"ces derniers jours", "derniers jours", "last few days", "past few days"})) {
    return whole_days("last_few_days", days_ago(3), today.start);
  }
  if (contains_any(text, {"ce mois", "this month"})) {
    const Date first{today.date.year() / today.date.month() / std::chrono::day{1}};
    return whole_days("this_month", local_day_start(first).value_or(today.start), today.start);
  }
  // A month name settles the result even when it gives no scope. Trying the article first would
  // read "le 12 mars" as the 12th of the current or previous month.
  if (const std::optional<unsigned> month = find_month(text)) return named_month_scope(text, *month, today);
  if (const std::optional<unsigned> day = find_article_day(text)) return day_of_month_scope(*day, today);
  return std::nullopt;
}

}  // namespace orlix::ask::temporal
