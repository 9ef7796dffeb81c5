// The selection of a plan's "delete_task" actions before they are applied: each with its position and task
// row, and a detail in place of the one that lost its row.
#include "tasks/action_apply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orlix::tasks {
namespace {

ProposedTaskAction action(std::string kind, std::optional<std::int64_t> task_with_row) {
  ProposedTaskAction a{.kind = std::move(kind), .task_id = task_with_row};
  if (task_with_row) {
    a.task_precondition = task::Model{};
    a.task_precondition->id = *task_with_row;
  }
  return a;
}

TEST(DeleteTaskPreconditions, KeepsTheDeletesWithARowAndMarksTheOthers) {
  const std::vector<ProposedTaskAction> actions = {action("delete_task", 4), action("update_task", std::nullopt),
                                                   action("delete_task", std::nullopt), action("delete_task", 9)};
  std::vector<std::optional<std::string>> details(actions.size());

  const auto rows = delete_task_preconditions(actions, details);

  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].first, 0U);
  EXPECT_EQ(rows[0].second.id, 4);
  EXPECT_EQ(rows[1].first, 3U);
  EXPECT_EQ(rows[1].second.id, 9);
  const std::vector<std::optional<std::string>> expected = {std::nullopt, std::nullopt, "missing task precondition",
                                                            std::nullopt};
  EXPECT_EQ(details, expected);
}

}  // namespace
}  // namespace orlix::tasks
