// The task operations that the commands and other features call beside the repository: creating a task,
// reading one that must exist, the per-status statistics and the upcoming deadlines that the dashboard and the
// daily digest list. "Today" is the local calendar date at the service clock's now.
//   TaskService service(clock);
//   auto task = service.get(conn, owner_key, user_id, 42);         // "Task not found: 42" when absent
//   auto week = service.upcoming_deadlines(conn, owner_key, user_id, 7);
// Holds no state but its clock and opens no transaction. Errors are TaskError; a failure of the database layer
// is its Database kind ("Database error: ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/repository/task_inputs.h"
#include "orlix/tasks/task.h"
#include "orlix/tasks/task_error.h"

namespace orlix::tasks {

// The text of the Validation error for a window whose last day leaves the calendar range.
inline constexpr std::string_view kDeadlineWindowTooLarge = "Deadline window is too large.";

// The live tasks of one account by status, and how many of the open ones are overdue (those are counted under
// their status as well).
struct TaskStats {
  std::int64_t pending = 0;
  std::int64_t in_progress = 0;
  std::int64_t done = 0;
  std::int64_t cancelled = 0;
  std::int64_t overdue = 0;
  friend bool operator==(const TaskStats&, const TaskStats&) = default;
};

class TaskService {
 public:
  explicit TaskService(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // TaskRepository::create_with_owner: the same result and errors.
  TaskResult<task::Model> create(db::Connection& conn, const NewTask& task, std::optional<std::string_view> owner_key,
                                 std::int64_t user_id) const;

  // The live row `task_id` of `user_id` under `owner_key`; NotFound(task_id) when there is none.
  TaskResult<task::Model> get(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                              std::int64_t task_id) const;

  // The counts of TaskStats, zeros for an account without tasks. Two reads without a transaction: a change
  // between them can make `overdue` disagree with the counts. A stored status that does not read fails the
  // whole call; the counts are never partial.
  TaskResult<TaskStats> get_stats(db::Connection& conn, std::string_view owner_key, std::int64_t user_id) const;

  // The tasks neither done nor cancelled due from today to today + `days`, both included, earliest first; no
  // limit. A negative `days` gives no task. Fails with Validation kDeadlineWindowTooLarge when the last day
  // would pass 9999-12-31 (the dates stored as text no longer compare in calendar order beyond it).
  TaskResult<std::vector<task::Model>> upcoming_deadlines(db::Connection& conn, std::string_view owner_key,
                                                          std::int64_t user_id, std::int64_t days) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::tasks
