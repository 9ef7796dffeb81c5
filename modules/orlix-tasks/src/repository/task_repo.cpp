#include "orlix/tasks/repository/task_repo.h"

#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/field_codec.h"

namespace orlix::tasks {
namespace {

constexpr std::string_view kTarget = "orlix_tasks::repository::task_repo";

constexpr std::string_view kListOpen =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status IN ('pending', 'in_progress')"
    " ORDER BY due_date IS NULL, due_date,"
    " CASE priority WHEN 'high' THEN 0 WHEN 'medium' THEN 1 ELSE 2 END,"
    " CASE status WHEN 'in_progress' THEN 0 ELSE 1 END, created_at DESC LIMIT ?";
constexpr std::string_view kListOverdue =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date < ? ORDER BY due_date";
constexpr std::string_view kListRecentFocus =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date <= ?"
    " AND (due_date >= ? OR created_at >= ? OR updated_at >= ?)"
    " ORDER BY due_date DESC, created_at DESC LIMIT ?";

constexpr std::string_view kListDueBetween =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date >= ? AND due_date <= ? ORDER BY due_date";

Result<std::vector<task::Model>> read_tasks(db::Connection& conn, std::string_view sql,
                                            const std::vector<db::SqlValue>& params) {
  auto rows = db::query_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<task::Model> tasks;
  tasks.reserve(rows->size());
  for (const auto& row : *rows) {
    auto task = task::kMapping.read(row);
    if (!task) return std::move(task).error();
    tasks.push_back(std::move(*task));
  }
  return tasks;
}

}  // namespace

Result<std::uint64_t> TaskRepository::delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                                           std::int64_t user_id) const {
  auto changed = db::execute_bound(
      conn, "UPDATE tasks SET deleted_at = ? WHERE note_id = ? AND user_id = ? AND deleted_at IS NULL",
      {db::encode_field(clock_->now()), db::SqlValue(note_id), db::SqlValue(user_id)});
  if (!changed) return std::move(changed).error();
  const auto rows = static_cast<std::uint64_t>(*changed);
  if (rows != 0) log::info(kTarget, "Tasks soft deleted for note note_id={} rows={}", note_id, rows);
  return rows;
}

Result<std::vector<task::Model>> TaskRepository::list_open(db::Connection& conn, std::int64_t user_id,
                                                           std::string_view owner_key, std::uint64_t limit) const {
  return read_tasks(conn, kListOpen, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                      db::sql_row_limit(limit)});
}

Result<std::vector<task::Model>> TaskRepository::list_overdue(db::Connection& conn, std::string_view owner_key,
                                                              std::int64_t user_id) const {
  return read_tasks(conn, kListOverdue, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                         db::encode_field(time::local_today(*clock_))});
}

Result<std::vector<task::Model>> TaskRepository::list_recent_focus(db::Connection& conn, std::int64_t user_id,
                                                                   std::string_view owner_key,
                                                                   time::Timestamp window_start,
                                                                   time::Date window_start_date,
                                                                   std::uint64_t limit) const {
  return read_tasks(conn, kListRecentFocus,
                    {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                     db::encode_field(time::local_today(*clock_)), db::encode_field(window_start_date),
                     db::encode_field(window_start), db::encode_field(window_start), db::sql_row_limit(limit)});
}

Result<std::vector<task::Model>> TaskRepository::list_due_between(db::Connection& conn, std::int64_t user_id,
                                                                  std::string_view owner_key, time::Date first,
                                                                  time::Date last) const {
  return read_tasks(conn, kListDueBetween, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                            db::encode_field(first), db::encode_field(last)});
}

}  // namespace orlix::tasks
