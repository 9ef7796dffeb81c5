/*
 * Turns two sets of daily rows into the JSON text of the dashboard's comparison. activity_period
 * fixes the dates first; activity_stats_json then expects the rows read for them, sums each set
 * and passes the sums through activity_trend. The resulting trends feed the record fields, the
 * score and, through their mean, productivity_message. Heatmap and completion rate use the current
 * rows alone.
 */
#include "ask/activity_stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "records/command_replies.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::ask {
namespace {

using Row = db::activity::daily_stats::Model;

time::Date days_before(time::Date date, std::int64_t days) {
  return time::Date(std::chrono::sys_days(date) - std::chrono::days(days));
}

struct Sums {
  std::int64_t tasks = 0, notes = 0, workouts = 0;
};

Sums sums_of(const std::vector<Row>& rows) {
  Sums s;
  for (const auto& r : rows) {
    s.tasks += r.tasks_completed;
    s.notes += r.notes_created;
    s.workouts += r.workouts_logged;
  }
  return s;
}

}  // namespace

ActivityPeriod activity_period(time::Timestamp now, std::string_view period) {
  ActivityPeriod p;
  // Any text other than "day" and "month" counts as a week, so an unknown period never fails.
  p.days = period == "day" ? 1 : period == "month" ? 30 : 7;
  p.today = time::Date(std::chrono::floor<std::chrono::days>(now));
  p.current_first = time::Date(std::chrono::floor<std::chrono::days>(now - std::chrono::days(p.days)));
  p.current_last = p.today;
  // The previous range ends the day before the current one starts. For a week with today the 15th,
  // current runs from the 8th to the 15th and previous from the 1st to the 7th, so no date is
  // summed twice.
  p.previous_first = days_before(p.today, 2 * std::int64_t{p.days});
  p.previous_last = days_before(p.today, std::int64_t{p.days} + 1);
  return p;
}

Trend activity_trend(std::int64_t current, std::int64_t previous) {
  Trend t{.count = static_cast<std::uint32_t>(current)};
  // A previous sum of zero can't be divided by, so it has its own branches: any activity counts as
  // 100 % up, none as 0 % and "same". Otherwise 12 against 10 gives 20 % and "up", while 104
  // against 100 gives 4 % and stays "same", because a change must exceed 5 % either way.
  if (previous != 0) {
    t.change_percent = static_cast<float>(current - previous) / static_cast<float>(previous) * 100.0F;
    t.trend = t.change_percent > 5.0F ? "up" : t.change_percent < -5.0F ? "down" : "same";
  } else if (current >= 1) {
    t.change_percent = 100.0F;
    t.trend = "up";
  } else {
    t.trend = "same";
  }
  return t;
}

std::string productivity_message(float h) {
  // fmt writes the exact value of the float rounded half to even, as the message wants.
  if (h > 10.0F) return fmt::format("You're {:.0f}% more productive than last period! 🌟", h);
  // The tests run from high to low and exclude their bounds: exactly 10 lands here, 0 is "steady"
  // and -10 is already "Down 10%".
  if (h > 0.0F) return fmt::format("Slight improvement of {:.0f}% over last period 📈", h);
  if (h > -10.0F) return "Maintaining steady productivity 💪";
  return fmt::format("Down {:.0f}% from last period - let's get back on track! 💪", std::fabs(h));
}

std::string activity_stats_json(std::string_view period, const ActivityPeriod& dates, const std::vector<Row>& current,
                                const std::vector<Row>& previous) {
  const Sums now = sums_of(current);
  const Sums before = sums_of(previous);
  const Trend tasks = activity_trend(now.tasks, before.tasks);
  const Trend notes = activity_trend(now.notes, before.notes);
  const Trend workouts = activity_trend(now.workouts, before.workouts);

  std::string out;
  json::ObjectWriter stats(out);
  stats.field_str("period", period);
  json::write(stats.key("tasks"), records::ActivityTrend{tasks.count, tasks.change_percent, tasks.trend});
  json::write(stats.key("notes"), records::ActivityTrend{notes.count, notes.change_percent, notes.trend});
  json::write(stats.key("workouts"), records::ActivityTrend{workouts.count, workouts.change_percent, workouts.trend});

  std::string& heatmap = stats.key("heatmap");
  heatmap += '[';
  // At most seven days are drawn, so a month shows only its last week and "day" shows today alone.
  const std::uint32_t k = std::min<std::uint32_t>(dates.days, 7);
  for (std::uint32_t i = 0; i < k; ++i) {
    // Counts down to zero, which puts the oldest day first and today last.
    const time::Date date = days_before(dates.today, k - 1 - i);
    const auto row = std::find_if(current.begin(), current.end(), [&](const Row& r) { return r.date == date; });
    // A date without a row still gets an entry, with zeros. Workouts don't enter this value.
    const std::uint32_t v = row == current.end() ? 0
                                                 : static_cast<std::uint32_t>(row->tasks_completed) +
                                                       static_cast<std::uint32_t>(row->notes_created);
    if (i > 0) heatmap += ',';
    json::ObjectWriter day(heatmap);
    day.field_str("date", time::format_date(date));
    // The parts are fixed shares of the day's total, not measured times. Multiplying before the
    // integer division keeps small totals visible: 7 gives 2, 3 and 1, and the remainder is
    // dropped.
    day.field_u32("morning", v * 30 / 100);
    day.field_u32("afternoon", v * 50 / 100);
    day.field_u32("evening", v * 20 / 100);
    day.close();
  }
  heatmap += ']';

  std::vector<records::CompletionRatePoint> rates;
  for (const auto& r : current) {
    // The divisor is at least 1, so a day with no created tasks doesn't divide by zero. The cap
    // below holds days that complete more than they create at 1: 3 of 2 gives 1.0.
    const float d = r.tasks_created >= 2 ? static_cast<float>(r.tasks_created) : 1.0F;
    rates.push_back({time::format_date(r.date), std::min(static_cast<float>(r.tasks_completed) / d, 1.0F)});
  }
  json::write(stats.key("completion_rate"), rates);

  // A workout weighs as much as three tasks or notes: 2 tasks, 1 note and 1 workout give 60. The
  // sum is 64-bit and capped before it is narrowed, so large counts can't wrap to a low score.
  const std::uint64_t points = (static_cast<std::uint64_t>(tasks.count) + notes.count + 3ULL * workouts.count) * 10;
  stats.field_u32("productivity_score", static_cast<std::uint32_t>(std::min<std::uint64_t>(points, 100)));
  const float mean = (tasks.change_percent + notes.change_percent + workouts.change_percent) / 3.0F;
  stats.field_str("productivity_trend", productivity_message(mean));
  stats.close();
  return out;
}

}  // namespace orlix::ask
