// Finds action items in English free text with regular expressions alone: explicit markers ("todo:",
// "action:"), first-person commitments ("I will …", "let's …"), and for each item an assignee, a due date, a
// priority and a confidence. The offline fallback of the rule-based dictation extraction and of the
// task-extraction command; it never fails and returns nothing when nothing matches.
//   TaskExtractor extractor(time::system_clock());
//   for (const ExtractedTask& task : extractor.extract_quick("todo: buy milk. I will call Anna by tomorrow.")) ...
// "Today" is the UTC date of the given clock. An extractor is immutable: safe to use from several threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/core/clock.h"
#include "orlix/core/regex.h"
#include "orlix/core/timestamp.h"

namespace orlix::ai {

// The compiled patterns. Task texts run from the marker to the first full stop or to the very end of the
// input, never across a line break.
struct ExtractionPatterns {
  text::Regex task_marker;    // "todo", "to-do", "task", "action item"; the task text in group 2
  text::Regex commitment;     // "i will", "i'll", "we need to", "let's", ...; the task text in group 2
  text::Regex action_marker;  // "action"; the task text in group 1
  text::Regex mention;        // "@name"; the name in group 1
  text::Regex assigned_to;    // "assigned to: name"; the name in group 1
  text::Regex by_day;         // "by friday", "by eod", ...; the day word in group 1
  text::Regex in_period;      // "in 3 days", "in 2 weeks"; the count in group 1, the unit in group 2
  text::Regex numeric_date;   // day/month[/year] with "/" or "-"; day, month, year in groups 1 to 3
  text::Regex high_priority;
  text::Regex low_priority;

  // The standard table (`default` being reserved in C++). The patterns are compiled once per process and shared.
  static ExtractionPatterns standard();
};

struct ExtractedTask {
  std::string text;                     // trimmed
  std::optional<std::string> assignee;  // "@" and a name
  std::optional<time::Date> due_date;
  ActionItemPriority priority = ActionItemPriority::Medium;
  float confidence = 0;  // 0.9 marker, 0.85 "action", 0.75 commitment
  friend bool operator==(const ExtractedTask&, const ExtractedTask&) = default;
};

class TaskExtractor {
 public:
  // `clock` must outlive the extractor.
  explicit TaskExtractor(const time::Clock& clock, ExtractionPatterns patterns = ExtractionPatterns::standard());

  // Marker tasks, then "action" tasks, then commitments, each group in text order; a task similar to the one
  // kept just before it in that order is dropped.
  std::vector<ExtractedTask> extract_quick(std::string_view text) const;

  // One task from a captured text. Assignee, due date and priority are looked for in `whole_text` (the mention
  // in the task text first); the first date pattern that matches decides, even when it names no real date.
  ExtractedTask build_task(std::string_view captured, std::string_view whole_text, float confidence) const;

  // Whether one text, lower-cased, contains the other (an empty text is contained in every text).
  static bool similar_text(std::string_view a, std::string_view b);

 private:
  std::optional<time::Date> find_due_date(std::string_view whole_text, time::Date today) const;
  ActionItemPriority find_priority(std::string_view whole_text) const;

  const time::Clock& clock_;
  ExtractionPatterns patterns_;
};

// The first date after `from` that falls on `weekday` (Monday 0 to Sunday 6): 1 to 7 days ahead.
time::Date next_weekday(time::Date from, unsigned weekday);

}  // namespace orlix::ai
