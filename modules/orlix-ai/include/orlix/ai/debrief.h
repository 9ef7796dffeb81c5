// The post-meeting debrief in its two shapes: one action of the language model's debrief answer
// (`DebriefActionItem`, snake-case keys), and the debrief block kept in a note's metadata (`DebriefMeta`,
// camel-case keys, its actions stored as task proposals). A key in the other shape's style is unknown and skipped,
// so a stored `due_date` or an answered `dueDate` leaves the due date empty. Every list of `DebriefMeta` is
// required; an empty list is fine.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/ai/task_proposal.h"
#include "orlix/json/record.h"

namespace orlix::ai {

struct DebriefActionItem {
  std::string text;
  std::optional<std::string> assignee;
  std::optional<std::string> due_date;  // as the model wrote it
};

struct DebriefMeta {
  std::vector<std::string> changes;
  std::vector<TaskProposal> actions;
  std::vector<std::string> risks;
  std::optional<std::string> project_hint;  // the project the meeting seems to belong to
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::DebriefActionItem> {
  using T = ai::DebriefActionItem;
  static constexpr std::string_view name = "DebriefActionItem";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("assignee", &T::assignee),
      optional("due_date", &T::due_date),
  };
};

template <>
struct Record<ai::DebriefMeta> {
  using T = ai::DebriefMeta;
  static constexpr std::string_view name = "DebriefMeta";
  static constexpr auto fields = std::tuple{
      required("changes", &T::changes),
      required("actions", &T::actions),
      required("risks", &T::risks),
      optional("projectHint", &T::project_hint),
  };
};

}  // namespace orlix::json
