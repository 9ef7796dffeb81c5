// One proposal the user kept for a note, as approve_task_proposals receives it (element of "proposals").
// Read from an object (unknown keys skipped) or from an array of the fields in declared order; the due date
// and the priority are kept as texts here and read when the task is made.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct TaskProposalInput {
  std::string text;                      // the task's title and source text, untrimmed
  std::optional<std::string> due_date;   // "%Y-%m-%d"; anything else is no due date
  std::optional<std::string> priority;   // "high", "medium", "low" in any case; anything else is medium
  std::optional<std::string> assignee;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::TaskProposalInput> {
  using T = records::TaskProposalInput;
  static constexpr std::string_view name = "TaskProposalInput";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("dueDate", &T::due_date),
      optional("priority", &T::priority),
      optional("assignee", &T::assignee),
  };
};

}  // namespace orlix::json
