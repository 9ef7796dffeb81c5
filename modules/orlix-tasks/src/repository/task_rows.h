// Reading task rows out of the repository's statements, shared by the writes and the lists.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "orlix/db/connection.h"
#include "orlix/db/sql_value.h"
#include "orlix/tasks/task.h"
#include "orlix/tasks/task_error.h"

namespace orlix::tasks::detail {

inline constexpr std::string_view kTaskRepoTarget = "orlix_tasks::repository::task_repo";

// Every row of `sql` read as a task; the first row that does not read fails the whole list.
TaskResult<std::vector<task::Model>> read_tasks(db::Connection& conn, std::string_view sql,
                                                const std::vector<db::SqlValue>& params);

// The first row of `sql` read as a task, or none.
TaskResult<std::optional<task::Model>> read_first_task(db::Connection& conn, std::string_view sql,
                                                       const std::vector<db::SqlValue>& params);

}  // namespace orlix::tasks::detail
