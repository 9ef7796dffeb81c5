/*
 * Checks the extraction of tasks from dictated text by rules, with no model involved. Each table
 * row sets a clock to a known day, runs extract_quick on one input and compares the tasks,
 * rendered as a single string, with the expected line. Relative deadlines such as "by friday" are
 * resolved against that clock, so the results do not depend on the day the tests run. Two further
 * tests cover the helpers for comparing task texts and for finding the next weekday.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "orlix/ai/task_extractor.h"
#include "orlix/core/testing/manual_clock.h"

namespace orlix::ai {
namespace {

using namespace std::chrono_literals;

// Late in the UTC day, so that a local-time "today" would show up as the wrong date east of Greenwich.
time::Timestamp utc(time::Date date) { return std::chrono::sys_days(date) + 23h + 30min; }
// The weekday names have to agree with the calendar, because the expected deadlines are worked out
// from them: 3 June 2024 is a Monday.
constexpr time::Date kMonday{std::chrono::year(2024), std::chrono::June, std::chrono::day(3)};
constexpr time::Date kWednesday{std::chrono::year(2024), std::chrono::June, std::chrono::day(5)};
constexpr time::Date kFriday{std::chrono::year(2024), std::chrono::June, std::chrono::day(7)};

std::string_view priority_name(ActionItemPriority p) {
  switch (p) {
    case ActionItemPriority::High: return "high";
    case ActionItemPriority::Medium: return "medium";
    case ActionItemPriority::Low: return "low";
  }
  // Reached only by a value outside the three enumerators; the switch has no default, so compilers
  // can warn when a new one is not handled.
  return "?";
}

// "text|assignee|due|priority|confidence" per task, joined by "; ".
std::string render(const std::vector<ExtractedTask>& tasks) {
  std::string out;
  for (const auto& t : tasks) {
    if (!out.empty()) out += "; ";
    char confidence[16];
    // Two decimals hide floating-point noise, so 0.9 compares as "0.90" however it is stored.
    std::snprintf(confidence, sizeof confidence, "%.2f", t.confidence);
    // A missing assignee leaves its field empty, while a missing due date shows as "-".
    out += t.text + "|" + t.assignee.value_or("") + "|" + (t.due_date ? time::format_date(*t.due_date) : "-") + "|" +
           std::string(priority_name(t.priority)) + "|" + confidence;
  }
  return out;
}

struct QuickCase {
  const char* name;
  time::Date today;
  std::string_view input;
  // An empty string means that no task is expected, since render gives nothing for an empty list.
  std::string_view expect;
};

// Explicit markers score 0.90 or 0.85 and spoken commitments 0.75. Due date, "assigned to" and
// priority are looked up in the whole input and apply to each task found, so "urgent" in a second
// sentence also raises the first task. Similar tasks collapse only when they are neighbours, and
// the first one stays. A named weekday is always in the future: "by monday" on Monday 3 June gives
// 10 June. "In 2 weeks" from 5 June gives 19 June. A period too large for the calendar gives no
// due date, but the task is kept.
const QuickCase kQuickCases[] = {
    {"marker_and_commitment_share_the_due_date", kWednesday, "todo: buy milk. I will call Anna by tomorrow.",
     "buy milk||2024-06-06|medium|0.90; call Anna by tomorrow||2024-06-06|medium|0.75"},
    {"without_by_there_is_no_due_date", kWednesday, "todo: buy milk. I will call Anna tomorrow.",
     "buy milk||-|medium|0.90; call Anna tomorrow||-|medium|0.75"},
    {"action_item_drops_its_similar_action_neighbour", kWednesday, "action item: send the report",
     "send the report||-|medium|0.90"},
    {"similar_tasks_that_are_not_neighbours_both_stay", kWednesday, "todo: review. action: plan. I will review.",
     "review||-|medium|0.90; plan||-|medium|0.85; review||-|medium|0.75"},
    {"similar_marker_neighbours_keep_the_first", kWednesday, "todo: email Paul. todo: Email Paul about the budget.",
     "email Paul||-|medium|0.90"},
    {"marker_line_without_full_stop_before_another_line", kWednesday, "todo: call Bob\nmore text", ""},
    {"marker_line_ending_in_a_line_break", kWednesday, "todo: call Bob\n", ""},
    {"no_marker_no_task", kWednesday, "Budget is urgent, due 15/03 by friday.", ""},
    {"mention_in_the_task", kWednesday, "Task: review budget @marc", "review budget @marc|@marc|-|medium|0.90"},
    {"assigned_to_in_the_whole_input", kWednesday, "task: review budget. assigned to: Marc",
     "review budget|@Marc|-|medium|0.90"},
    {"mention_wins_over_assigned_to", kWednesday, "todo: ask @lea. assigned to: Marc", "ask @lea|@lea|-|medium|0.90"},
    {"by_monday_on_a_monday_is_next_week", kMonday, "todo: plan by monday", "plan by monday||2024-06-10|medium|0.90"},
    {"by_eod_is_today", kMonday, "todo: wrap up by EOD", "wrap up by EOD||2024-06-03|medium|0.90"},
    {"by_friday_from_wednesday", kWednesday, "todo: pay by Friday", "pay by Friday||2024-06-07|medium|0.90"},
    {"by_wednesday_on_a_wednesday", kWednesday, "todo: pay by wednesday", "pay by wednesday||2024-06-12|medium|0.90"},
    {"end_of_week_on_a_friday", kFriday, "todo: report by end of week", "report by end of week||2024-06-14|medium|0.90"},
    {"eow_on_a_wednesday", kWednesday, "todo: report by eow", "report by eow||2024-06-07|medium|0.90"},
    {"by_today", kFriday, "todo: sign by today", "sign by today||2024-06-07|medium|0.90"},
    {"in_two_weeks", kWednesday, "todo: ship in 2 weeks", "ship in 2 weeks||2024-06-19|medium|0.90"},
    {"in_three_days", kWednesday, "todo: ship in 3 days", "ship in 3 days||2024-06-08|medium|0.90"},
    {"in_one_week", kWednesday, "todo: ship in 1 week", "ship in 1 week||2024-06-12|medium|0.90"},
    {"period_past_the_calendar", kWednesday, "todo: archive in 99999999999 days",
     "archive in 99999999999 days||-|medium|0.90"},
    {"period_past_a_64_bit_count", kWednesday, "todo: archive in 99999999999999999999 days",
     "archive in 99999999999999999999 days||-|medium|0.90"},
    {"weeks_overflowing_when_multiplied", kWednesday, "todo: archive in 9223372036854775807 weeks",
     "archive in 9223372036854775807 weeks||-|medium|0.90"},
    {"by_day_is_tried_before_the_period", kWednesday, "todo: ship in 3 days by friday",
     "ship in 3 days by friday||2024-06-07|medium|0.90"},
    {"day_month_of_the_current_year", kWednesday, "todo: file taxes on 15/03", "file taxes on 15/03||2024-03-15|medium|0.90"},
    {"two_digit_year", kWednesday, "todo: renew on 15-03-25", "renew on 15-03-25||2025-03-15|medium|0.90"},
    {"three_digit_year_is_taken_as_written", kWednesday, "todo: renew on 15/03/125",
     "renew on 15/03/125||0125-03-15|medium|0.90"},
    {"the_31st_of_february_is_no_date", kWednesday, "todo: renew on 31/02", "renew on 31/02||-|medium|0.90"},
    {"month_first_is_no_date", kWednesday, "todo: renew on 03/15", "renew on 03/15||-|medium|0.90"},
    {"urgent_makes_every_task_high", kWednesday, "todo: fix login. I will call IT, urgent",
     "fix login||-|high|0.90; call IT, urgent||-|high|0.75"},
    {"no_rush_is_low", kWednesday, "todo: tidy docs, no rush", "tidy docs, no rush||-|low|0.90"},
    {"low_priority_alone_is_low", kWednesday, "todo: tidy docs, Low Priority", "tidy docs, Low Priority||-|low|0.90"},
    {"low_priority_with_urgent_is_high", kWednesday, "todo: tidy docs, low priority but urgent",
     "tidy docs, low priority but urgent||-|high|0.90"},
    {"priority_alone_is_high", kWednesday, "todo: tidy docs, priority", "tidy docs, priority||-|high|0.90"},
    {"commitments_of_every_form", kWednesday, "We should test it. Let's ship. I'll write docs",
     "test it||-|medium|0.75; ship||-|medium|0.75; write docs||-|medium|0.75"},
};

class QuickExtraction : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickExtraction, FindsTasksWithTheirDetails) {
  // The clock stands at 23:30 UTC on the row's day, and the extractor takes "today" from it.
  time::testing::ManualClock clock(utc(GetParam().today));
  const TaskExtractor extractor(clock);
  EXPECT_EQ(render(extractor.extract_quick(GetParam().input)), GetParam().expect);
}

// The row name becomes part of the test name, so it has to be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(TaskExtractor, QuickExtraction, ::testing::ValuesIn(kQuickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TaskExtractor, SimilarTextIsContainmentIgnoringCase) {
  EXPECT_TRUE(TaskExtractor::similar_text("Email Paul", "email paul about the budget"));
  // Containment works in both directions, here with the second text inside the first, and case is
  // ignored for accented letters too.
  EXPECT_TRUE(TaskExtractor::similar_text("ÉTÉ plan", "été"));
  // The empty text is contained in every other, so it counts as similar to anything.
  EXPECT_TRUE(TaskExtractor::similar_text("", "anything"));
  EXPECT_FALSE(TaskExtractor::similar_text("call Bob", "call Anna"));
}

TEST(TaskExtractor, NextWeekdayIsOneToSevenDaysAhead) {
  // Targets run from 0 for Monday to 6 for Sunday. From a Wednesday, target 3 is one day ahead,
  // target 1 is six, and target 2, the same weekday, is seven and never zero.
  for (unsigned target = 0; target < 7; ++target) {
    SCOPED_TRACE(target);
    const time::Date next = next_weekday(kWednesday, target);
    const auto ahead = (std::chrono::sys_days(next) - std::chrono::sys_days(kWednesday)).count();
    EXPECT_GE(ahead, 1);
    EXPECT_LE(ahead, 7);
    // ISO numbering gives Monday 1 and Sunday 7, so subtracting one yields the numbering of the
    // targets.
    EXPECT_EQ(std::chrono::weekday(std::chrono::sys_days(next)).iso_encoding() - 1, target);
  }
}

}  // namespace
}  // namespace orlix::ai
