// The task operations other features call beside the repository: for now the upcoming deadlines that the
// dashboard and the daily digest list. "Today" is the local calendar date at the service clock's now.
//   TaskService service;
//   auto week = service.upcoming_deadlines(conn, owner_key, user_id, 7);
// Holds no state but its clock; one query per call on the connection given.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/task.h"

namespace orlix::tasks {

// The text of the Validation error for a window whose last day leaves the calendar range.
inline constexpr std::string_view kDeadlineWindowTooLarge = "Deadline window is too large.";

class TaskService {
 public:
  explicit TaskService(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // The tasks neither done nor cancelled due from today to today + `days`, both included, earliest first; no
  // limit. A negative `days` gives no task. Fails with Validation kDeadlineWindowTooLarge when the last day
  // would pass 9999-12-31 (the dates stored as text no longer compare in calendar order beyond it).
  Result<std::vector<task::Model>> upcoming_deadlines(db::Connection& conn, std::string_view owner_key,
                                                      std::int64_t user_id, std::int64_t days) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::tasks
