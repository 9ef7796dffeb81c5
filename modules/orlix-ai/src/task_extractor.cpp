/*
 * Finds tasks in text with regular expressions alone, without asking a model. `extract_quick` runs
 * three patterns, and `build_task` turns each match into a task with assignee, due date, priority
 * and confidence. Due date and priority are read from the whole text, so tasks found in one text
 * share them. Overlapping matches are then thinned out, with the higher confidence kept.
 */
#include "orlix/ai/task_extractor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"

namespace orlix::ai {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// The order of these three values matters more than their size: it decides which of two similar
// tasks survives in `extract_quick`.
constexpr float kMarkerConfidence = 0.9f;
constexpr float kActionConfidence = 0.85f;
constexpr float kCommitmentConfidence = 0.75f;
// Counted from Monday as 0, as `next_weekday` expects.
constexpr unsigned kFriday = 4;

// Must start with Monday, because a name's position is passed to `next_weekday` as the weekday
// number.
constexpr std::array<std::string_view, 7> kWeekdays = {"monday", "tuesday",  "wednesday", "thursday",
                                                       "friday", "saturday", "sunday"};

text::Regex compile(std::string_view pattern) { return text::Regex::compile(pattern).value(); }

// A whole ASCII decimal number; nothing for other digits or a value that does not fit.
template <class Int>
std::optional<Int> parse_ascii_integer(std::string_view digits) {
  Int value{};
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // `from_chars` stops at the first character that is no digit and still reports success, so the
  // end is checked too; otherwise "12a" would read as 12.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// `today` plus `count` days, or nothing when the result would leave the calendar's range of years.
std::optional<time::Date> add_days(time::Date today, std::int64_t count) {
  static const std::int64_t first = sys_days(std::chrono::year::min() / std::chrono::January / 1).time_since_epoch().count();
  static const std::int64_t last = sys_days(std::chrono::year::max() / std::chrono::December / 31).time_since_epoch().count();
  std::int64_t day = 0;
  // The sum is checked for overflow before the range test, which would otherwise see a wrapped
  // value. After both, the day number also fits the narrower count that `days` may use.
  if (__builtin_add_overflow(sys_days(today).time_since_epoch().count(), count, &day)) return std::nullopt;
  if (day < first || day > last) return std::nullopt;
  return time::Date(sys_days(days(day)));
}

}  // namespace

// The patterns are compiled once, on the first call, and each caller gets a copy that it may
// change.
ExtractionPatterns ExtractionPatterns::standard() {
  // `\Z` is the very end of the input: the text's own `$` would also stop before a final line break.
  static const ExtractionPatterns patterns{
      .task_marker = compile(R"((?i)\b(todo|to-do|task|action item)[:\s]+(.+?)(?:\.|\Z))"),
      .commitment = compile(R"((?i)\b(i will|i'll|i need to|i have to|we need to|we should|let's)\s+(.+?)(?:\.|\Z))"),
      .action_marker = compile(R"((?i)\baction[:\s]+(.+?)(?:\.|\Z))"),
      .mention = compile(R"(@(\w+))"),
      .assigned_to = compile(R"((?i)assigned to[:\s]+(\w+))"),
      .by_day = compile(
          R"((?i)\bby\s+(monday|tuesday|wednesday|thursday|friday|saturday|sunday|tomorrow|today|end of day|eod|end of week|eow)\b)"),
      .in_period = compile(R"((?i)\bin\s+(\d+)\s+(day|days|week|weeks)\b)"),
      .numeric_date = compile(R"(\b(\d{1,2})[/\-](\d{1,2})(?:[/\-](\d{2,4}))?\b)"),
      .high_priority = compile(R"((?i)\b(urgent|asap|critical|important|high priority|priority)\b)"),
      .low_priority = compile(R"((?i)\b(low priority|when you can|eventually|no rush)\b)"),
  };
  return patterns;
}

TaskExtractor::TaskExtractor(const time::Clock& clock, ExtractionPatterns patterns)
    : clock_(clock), patterns_(std::move(patterns)) {}

// The group number tells where a pattern keeps the task's wording: the second group when the first
// holds the marker or phrase, the first for `action_marker`.
std::vector<ExtractedTask> TaskExtractor::extract_quick(std::string_view text) const {
  std::vector<ExtractedTask> tasks;
  const auto scan = [&](const text::Regex& pattern, std::size_t group, float confidence) {
    for (const auto& match : pattern.find_all(text)) {
      tasks.push_back(build_task(match.group(group).value_or(""), text, confidence));
    }
  };
  scan(patterns_.task_marker, 2, kMarkerConfidence);
  scan(patterns_.commitment, 2, kCommitmentConfidence);
  scan(patterns_.action_marker, 1, kActionConfidence);
  if (tasks.size() < 2) return tasks;

  // A stable sort keeps tasks of equal confidence in the order they were found.
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const ExtractedTask& a, const ExtractedTask& b) { return a.confidence > b.confidence; });
  std::vector<ExtractedTask> kept;
  for (auto& task : tasks) {
    // Compares with the last task kept. For "action item: send report", `task_marker` finds "send
    // report" at 0.9 and `action_marker` finds "item: send report" at 0.85; the second contains
    // the first and is dropped.
    if (!kept.empty() && similar_text(kept.back().text, task.text)) continue;
    kept.push_back(std::move(task));
  }
  return kept;
}

ExtractedTask TaskExtractor::build_task(std::string_view captured, std::string_view whole_text, float confidence) const {
  ExtractedTask task;
  task.text = std::string(text::trim_white_space(captured));
  if (auto m = patterns_.mention.search(task.text)) {
    task.assignee = "@" + std::string(*m->group(1));
  } else if (auto assigned = patterns_.assigned_to.search(whole_text)) {
    task.assignee = "@" + std::string(*assigned->group(1));
  }
  const time::Date today{std::chrono::floor<days>(clock_.now())};
  task.due_date = find_due_date(whole_text, today);
  task.priority = find_priority(whole_text);
  task.confidence = confidence;
  return task;
}

// Tries the three forms in a fixed order, and the first that matches decides: if its value can't
// be used, the result is nothing and the later forms are not tried.
std::optional<time::Date> TaskExtractor::find_due_date(std::string_view whole_text, time::Date today) const {
  if (auto m = patterns_.by_day.search(whole_text)) {
    const std::string word = text::to_lowercase(*m->group(1));
    if (word == "today" || word == "end of day" || word == "eod") return today;
    if (word == "tomorrow") return add_days(today, 1);
    if (word == "end of week" || word == "eow") return next_weekday(today, kFriday);
    const auto day = std::find(kWeekdays.begin(), kWeekdays.end(), word);
    if (day == kWeekdays.end()) return std::nullopt;  // a case-folded spelling outside the list
    return next_weekday(today, static_cast<unsigned>(day - kWeekdays.begin()));
  }
  if (auto m = patterns_.in_period.search(whole_text)) {
    const auto count = parse_ascii_integer<std::int64_t>(*m->group(1));
    if (!count) return std::nullopt;
    const std::string unit = text::to_lowercase(*m->group(2));
    std::int64_t day_count = *count;
    // The length test tells "week" and "weeks" from "day". "in 2 weeks" gives 14 days; a count too
    // large to multiply by 7 gives no date.
    if (unit.size() > 3 && unit.starts_with("week") && __builtin_mul_overflow(*count, 7, &day_count)) {
      return std::nullopt;
    }
    return add_days(today, day_count);
  }
  if (auto m = patterns_.numeric_date.search(whole_text)) {
    // The day comes first: "03/04" is 3 April, and "12/25" gives no date because there is no month
    // 25.
    const auto day = parse_ascii_integer<unsigned>(*m->group(1));
    const auto month = parse_ascii_integer<unsigned>(*m->group(2));
    if (!day || !month) return std::nullopt;
    // Without a written year the date falls in the current one, even if that day has passed.
    int year = static_cast<int>(today.year());
    if (auto written = m->group(3)) {
      // A year below 100 is placed in this century, so 26 becomes 2026; a longer one is taken as
      // written.
      if (auto parsed = parse_ascii_integer<std::int32_t>(*written)) year = *parsed < 100 ? *parsed + 2000 : *parsed;
    }
    const time::Date date{std::chrono::year(year), std::chrono::month(*month), std::chrono::day(*day)};
    // Rejects days that the month does not have, such as 31/02.
    if (!date.ok()) return std::nullopt;
    return date;
  }
  return std::nullopt;
}

// High is tested before low: "low priority" alone gives Low, but "urgent, low priority" gives
// High, because "urgent" lies outside the low phrase.
ActionItemPriority TaskExtractor::find_priority(std::string_view whole_text) const {
  // "priority" inside a "low priority" phrase is not a call for high priority.
  const auto low_matches = patterns_.low_priority.find_all(whole_text);
  const auto inside_low_phrase = [&](const text::RegexMatch& m) {
    return std::any_of(low_matches.begin(), low_matches.end(),
                       [&](const text::RegexMatch& low) { return m.begin() >= low.begin() && m.end() <= low.end(); });
  };
  const auto high_matches = patterns_.high_priority.find_all(whole_text);
  if (std::any_of(high_matches.begin(), high_matches.end(), [&](const auto& m) { return !inside_low_phrase(m); })) {
    return ActionItemPriority::High;
  }
  if (!low_matches.empty()) return ActionItemPriority::Low;
  return ActionItemPriority::Medium;
}

// True when either text contains the other, ignoring case, so the order of the arguments does not
// matter.
bool TaskExtractor::similar_text(std::string_view a, std::string_view b) {
  const std::string la = text::to_lowercase(a);
  const std::string lb = text::to_lowercase(b);
  return la.find(lb) != std::string::npos || lb.find(la) != std::string::npos;
}

// `weekday` runs from 0 for Monday to 6 for Sunday. The result lies 1 to 7 days after `from`.
time::Date next_weekday(time::Date from, unsigned weekday) {
  const unsigned current = std::chrono::weekday(sys_days(from)).iso_encoding() - 1;  // Monday 0
  // Adding 7 first keeps the unsigned difference from wrapping. From Wednesday (2) to Monday (0)
  // this is (0 + 7 - 2) % 7 = 5 days.
  unsigned ahead = (weekday + 7 - current) % 7;
  // The same weekday means next week's, not today.
  if (ahead == 0) ahead = 7;
  return time::Date(sys_days(from) + days(ahead));
}

}  // namespace orlix::ai
