// An action item as kept in a note's metadata (key "actionItems"). Camel-case keys, unlike the snake-case
// action items of the extraction answers; `priority` is kept as any text received and `dueDate` as written.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::ai {

struct NoteActionItem {
  std::string text;
  std::optional<std::string> due_date;
  std::string priority;
  std::optional<std::string> assignee;
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::NoteActionItem> {
  using T = ai::NoteActionItem;
  static constexpr std::string_view name = "NoteActionItem";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("dueDate", &T::due_date),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
  };
};

}  // namespace orlix::json
