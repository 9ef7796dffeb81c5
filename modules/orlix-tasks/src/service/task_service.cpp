#include "orlix/tasks/service/task_service.h"

#include <chrono>

#include "orlix/core/local_time.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::tasks {

Result<std::vector<task::Model>> TaskService::upcoming_deadlines(db::Connection& conn, std::string_view owner_key,
                                                                 std::int64_t user_id, std::int64_t days) const {
  if (days < 0) return std::vector<task::Model>{};
  const time::Date today = time::local_today(*clock_);
  constexpr std::chrono::sys_days kLastDay{std::chrono::year(9999) / std::chrono::December / 31};
  const std::chrono::sys_days first{today};
  if (days > (kLastDay - first).count()) return error::Error::validation(std::string(kDeadlineWindowTooLarge));
  const time::Date last{first + std::chrono::days(days)};
  return TaskRepository(*clock_).list_due_between(conn, user_id, owner_key, today, last);
}

}  // namespace orlix::tasks
