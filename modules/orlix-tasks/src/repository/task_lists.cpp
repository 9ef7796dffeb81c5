// The task lists of TaskRepository: the shared scoped lists and the paged listing.
#include <limits>
#include <string>

#include "orlix/core/local_time.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/field_codec.h"
#include "orlix/tasks/repository/task_repo.h"
#include "repository/task_rows.h"

namespace orlix::tasks {
namespace {

using detail::read_tasks;

// `due_date IS NULL` is 0 for dated tasks and 1 for undated ones, so undated tasks come last here.
// Within one due date, high priority precedes medium, then work in progress precedes pending, then
// the newest comes first.
constexpr std::string_view kListOpen =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status IN ('pending', 'in_progress')"
    " ORDER BY due_date IS NULL, due_date,"
    " CASE priority WHEN 'high' THEN 0 WHEN 'medium' THEN 1 ELSE 2 END,"
    " CASE status WHEN 'in_progress' THEN 0 ELSE 1 END, created_at DESC LIMIT ?";
// Has no status condition, so done and cancelled tasks of the note are listed too.
constexpr std::string_view kListForNote =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND note_id = ? AND deleted_at IS NULL ORDER BY id";
// The comparison is strict: a task due today is not overdue yet. A NULL due date makes it NULL,
// which drops undated tasks without a condition of their own.
constexpr std::string_view kListOverdue =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date < ? ORDER BY due_date";
// Unfinished tasks due today or earlier that also fall in the window by due date, creation or last
// update. With today the 10th and a window from the 7th, a task due on the 8th is listed, and one
// due on the 2nd only if it was created or updated since the window began. Undated tasks fail the
// first date condition.
constexpr std::string_view kListRecentFocus =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date <= ?"
    " AND (due_date >= ? OR created_at >= ? OR updated_at >= ?)"
    " ORDER BY due_date DESC, created_at DESC LIMIT ?";
// Both bounds are inclusive, so equal bounds select a single day, and a first day after the last
// selects nothing.
constexpr std::string_view kListDueBetween =
    "SELECT * FROM tasks WHERE user_id = ? AND owner_key = ? AND deleted_at IS NULL"
    " AND status NOT IN ('done', 'cancelled') AND due_date >= ? AND due_date <= ? ORDER BY due_date";

// SQLite puts NULL first in ascending order, so undated tasks lead the listing.
constexpr std::string_view kPageOrder = " ORDER BY due_date ASC, created_at DESC LIMIT ? OFFSET ?";

// The WHERE clause of a listing filter and its values, conditions in the filter's field order. The text is
// made of fixed pieces only.
struct Filter {
  // Empty until the first condition, then starts with " WHERE ", so it can be appended directly
  // after a table name.
  std::string where;
  // One value for each `?` in `where`, in the same order.
  std::vector<db::SqlValue> params;

  // `condition` must hold exactly one `?`, or the values after it bind to the wrong places.
  void add(std::string_view condition, db::SqlValue value) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
    params.push_back(std::move(value));
  }
};

// Fields that are not set add no condition. A query with only user_id and status gives " WHERE
// user_id = ? AND status = ? AND deleted_at IS NULL" with two values; with include_deleted and no
// field set the text stays empty and the listing covers the whole table.
Filter filter_of(const TaskQuery& q) {
  Filter f;
  if (q.user_id) f.add("user_id = ?", *q.user_id);
  if (q.owner_key) f.add("owner_key = ?", *q.owner_key);
  if (q.project_id) f.add("project_id = ?", *q.project_id);
  if (q.status) f.add("status = ?", db::encode_field(*q.status));
  if (q.priority) f.add("priority = ?", db::encode_field(*q.priority));
  if (q.assignee) f.add("assignee = ?", *q.assignee);
  if (q.due_before) f.add("due_date <= ?", db::encode_field(*q.due_before));
  if (q.due_after) f.add("due_date >= ?", db::encode_field(*q.due_after));
  // Written without add() because this condition binds no value.
  if (!q.include_deleted) {
    f.where += f.where.empty() ? " WHERE " : " AND ";
    f.where += "deleted_at IS NULL";
  }
  return f;
}

// The offset of a page. A product past the 64-bit range stays at the maximum instead of wrapping round to an
// early page; the bound value then lies past every row.
std::uint64_t page_offset(std::uint64_t page, std::uint64_t page_size) {
  std::uint64_t offset = 0;
  // Pages count from 0: page 0 of 20 rows starts at offset 0 and page 3 at 60. The builtin returns
  // true when the product does not fit, as for page 2^60 with 32 rows.
  return __builtin_mul_overflow(page, page_size, &offset) ? std::numeric_limits<std::uint64_t>::max() : offset;
}

TaskResult<std::uint64_t> count_matching(db::Connection& conn, const Filter& filter) {
  // Uses the same WHERE text and values as the page query, so the total follows the same filter.
  // It counts every match, not just one page.
  auto row = db::query_first_row(conn, "SELECT COUNT(*) AS num_items FROM (SELECT * FROM tasks" + filter.where + ")",
                                 filter.params);
  if (!row) return TaskError::database(std::move(row).error());
  if (!*row) return std::uint64_t{0};
  auto count = db::read_field<std::int64_t>(**row, "", "num_items");
  if (!count) return TaskError::database(std::move(count).error());
  return static_cast<std::uint64_t>(*count);
}

}  // namespace

// Runs the count first and then the page query, and stops at the first failure. A page past the
// end gives no rows but still carries the total.
TaskResult<TaskPage> TaskRepository::list_page(db::Connection& conn, const TaskQuery& query, std::uint64_t page,
                                               std::uint64_t page_size) const {
  // Refused before any query, since a page of zero rows could never advance through the list.
  if (page_size == 0) return TaskError::validation("Page size must be at least 1");
  const Filter filter = filter_of(query);
  auto total = count_matching(conn, filter);
  if (!total) return std::move(total).error();
  std::vector<db::SqlValue> params = filter.params;
  // The limit goes before the offset, as in kPageOrder, and both follow the filter's values.
  params.push_back(db::sql_row_limit(page_size));
  params.push_back(db::sql_row_limit(page_offset(page, page_size)));
  auto rows = read_tasks(conn, "SELECT * FROM tasks" + filter.where + std::string(kPageOrder), params);
  if (!rows) return std::move(rows).error();
  return TaskPage{std::move(*rows), *total};
}

TaskResult<std::vector<task::Model>> TaskRepository::list_open(db::Connection& conn, std::int64_t user_id,
                                                               std::string_view owner_key,
                                                               std::uint64_t limit) const {
  // The values follow the placeholders of the statement: user, owner key, limit. The list methods
  // differ in the order of their own parameters, but each binds the user before the owner key.
  return read_tasks(conn, kListOpen, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                      db::sql_row_limit(limit)});
}

TaskResult<std::vector<task::Model>> TaskRepository::list_for_note(db::Connection& conn, std::string_view owner_key,
                                                                   std::int64_t user_id, std::int64_t note_id) const {
  return read_tasks(conn, kListForNote,
                    {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)), db::SqlValue(note_id)});
}

TaskResult<std::vector<task::Model>> TaskRepository::list_overdue(db::Connection& conn, std::string_view owner_key,
                                                                  std::int64_t user_id) const {
  // Today comes from the repository's clock, so the set of overdue tasks changes with the local
  // date and not at a fixed interval after the due date.
  return read_tasks(conn, kListOverdue, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                         db::encode_field(time::local_today(*clock_))});
}

TaskResult<std::vector<task::Model>> TaskRepository::list_recent_focus(db::Connection& conn, std::int64_t user_id,
                                                                       std::string_view owner_key,
                                                                       time::Timestamp window_start,
                                                                       time::Date window_start_date,
                                                                       std::uint64_t limit) const {
  // window_start is bound twice, once for created_at and once for updated_at; due_date is compared
  // with the date form of the window's start.
  return read_tasks(conn, kListRecentFocus,
                    {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                     db::encode_field(time::local_today(*clock_)), db::encode_field(window_start_date),
                     db::encode_field(window_start), db::encode_field(window_start), db::sql_row_limit(limit)});
}

TaskResult<std::vector<task::Model>> TaskRepository::list_due_between(db::Connection& conn, std::int64_t user_id,
                                                                      std::string_view owner_key, time::Date first,
                                                                      time::Date last) const {
  return read_tasks(conn, kListDueBetween, {db::SqlValue(user_id), db::SqlValue(std::string(owner_key)),
                                            db::encode_field(first), db::encode_field(last)});
}

}  // namespace orlix::tasks
