// A task proposed from a note, as kept in the note's metadata (key "taskProposals", and the actions of a
// debrief). Camel-case keys; `priority` is kept as any text received ("high", "medium" and "low" are what the
// app writes) and `dueDate` as written, never parsed.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::ai {

struct TaskProposal {
  std::string text;
  std::optional<std::string> due_date;
  std::string priority;
  std::optional<std::string> assignee;
  std::optional<float> confidence;
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::TaskProposal> {
  using T = ai::TaskProposal;
  static constexpr std::string_view name = "TaskProposal";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("dueDate", &T::due_date),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
      optional("confidence", &T::confidence),
  };
};

}  // namespace orlix::json
