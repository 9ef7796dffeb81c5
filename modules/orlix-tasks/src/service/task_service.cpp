/*
 * Answers task requests on a connection the caller supplies, building a TaskRepository on the
 * service's clock for each call. Repository errors are handed on unchanged, while failures of the
 * statistics query run here are wrapped as database errors. Today's date comes from that same
 * clock.
 */
#include "orlix/tasks/service/task_service.h"

#include <chrono>
#include <string>

#include "orlix/core/local_time.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/field_codec.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::tasks {
namespace {

constexpr std::string_view kCountByStatus =
    "SELECT status, COUNT(id) AS count FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " GROUP BY status";

// Returns a reference so that the caller can assign straight into the matching counter.
std::int64_t& count_of(TaskStats& stats, TaskStatus status) {
  switch (status) {
    case TaskStatus::Pending: return stats.pending;
    case TaskStatus::InProgress: return stats.in_progress;
    case TaskStatus::Done: return stats.done;
    case TaskStatus::Cancelled: return stats.cancelled;
  }
  return stats.pending;
}

}  // namespace

TaskResult<task::Model> TaskService::create(db::Connection& conn, const NewTask& task,
                                            std::optional<std::string_view> owner_key, std::int64_t user_id) const {
  return TaskRepository(*clock_).create_with_owner(conn, task, owner_key, user_id);
}

TaskResult<task::Model> TaskService::get(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                         std::int64_t task_id) const {
  auto found = TaskRepository(*clock_).find_by_id(conn, owner_key, user_id, task_id);
  if (!found) return std::move(found).error();
  // The repository reports a missing task as an empty success; here it becomes an error carrying
  // the id.
  if (!*found) return TaskError::not_found(task_id);
  return std::move(**found);
}

TaskResult<TaskStats> TaskService::get_stats(db::Connection& conn, std::string_view owner_key,
                                             std::int64_t user_id) const {
  auto rows = db::query_rows(conn, kCountByStatus, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key))});
  if (!rows) return TaskError::database(std::move(rows).error());
  TaskStats stats;
  for (const auto& row : *rows) {
    auto status = db::read_field<TaskStatus>(row, "", "status");
    if (!status) return TaskError::database(std::move(status).error());
    auto count = db::read_field<std::int64_t>(row, "", "count");
    if (!count) return TaskError::database(std::move(count).error());
    // Plain assignment is enough because GROUP BY yields one row per status. A status without
    // tasks yields no row and keeps its initial value.
    count_of(stats, *status) = *count;
  }
  auto overdue = TaskRepository(*clock_).list_overdue(conn, owner_key, user_id);
  if (!overdue) return std::move(overdue).error();
  // An overdue task is also counted under its own status, so this number is not a further share of
  // the total.
  stats.overdue = static_cast<std::int64_t>(overdue->size());
  return stats;
}

TaskResult<std::vector<task::Model>> TaskService::upcoming_deadlines(db::Connection& conn, std::string_view owner_key,
                                                                     std::int64_t user_id, std::int64_t days) const {
  if (days < 0) return std::vector<task::Model>{};
  const time::Date today = time::local_today(*clock_);
  constexpr std::chrono::sys_days kLastDay{std::chrono::year(9999) / std::chrono::December / 31};
  const std::chrono::sys_days first{today};
  // Compared as a day count before the addition, so a huge value cannot overflow the date. From
  // 2025-03-31 the largest accepted window is 2,912,718 days.
  if (days > (kLastDay - first).count()) return TaskError::validation(std::string(kDeadlineWindowTooLarge));
  const time::Date last{first + std::chrono::days(days)};
  return TaskRepository(*clock_).list_due_between(conn, user_id, owner_key, today, last);
}

}  // namespace orlix::tasks
