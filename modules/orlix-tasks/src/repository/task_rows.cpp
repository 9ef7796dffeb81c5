/*
 * Runs a bound statement and maps its rows to task models, either the whole list or just the
 * first, so that a failed query and an unreadable row both reach the caller as a database
 * TaskError.
 */
#include "repository/task_rows.h"

#include "orlix/db/bound_query.h"

namespace orlix::tasks::detail {

TaskResult<std::vector<task::Model>> read_tasks(db::Connection& conn, std::string_view sql,
                                                const std::vector<db::SqlValue>& params) {
  auto rows = db::query_rows(conn, sql, params);
  if (!rows) return TaskError::database(std::move(rows).error());
  std::vector<task::Model> tasks;
  tasks.reserve(rows->size());
  for (const auto& row : *rows) {
    auto task = task::kMapping.read(row);
    if (!task) return TaskError::database(std::move(task).error());
    tasks.push_back(std::move(*task));
  }
  return tasks;
}

TaskResult<std::optional<task::Model>> read_first_task(db::Connection& conn, std::string_view sql,
                                                       const std::vector<db::SqlValue>& params) {
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return TaskError::database(std::move(row).error());
  // A statement that matched nothing is a success holding an empty optional, so callers test the
  // result first and the optional second.
  if (!*row) return std::optional<task::Model>();
  auto task = task::kMapping.read(**row);
  if (!task) return TaskError::database(std::move(task).error());
  return std::optional<task::Model>(std::move(*task));
}

}  // namespace orlix::tasks::detail
