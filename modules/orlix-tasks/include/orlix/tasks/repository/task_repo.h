// The task module's reads and writes of `tasks` rows, and the task lists other features share. Every scoped read
// and write is limited to one user id and one owner key together; rows are soft-deleted (deletion sets
// `deleted_at`) and scoped reads skip deleted rows. "Now" and "today" (the local calendar date) come from the
// repository's clock.
//   TaskRepository tasks(clock);
//   auto created = tasks.create_with_owner(conn, NewTask{.title = "Call Alice"}, owner_key, user_id);
//   auto row = tasks.find_by_id(conn, owner_key, user_id, id);             // none when not a live row of theirs
//   auto done = tasks.update_existing(conn, **row, TaskChanges{.status = TaskStatus::Done});
//   auto late = tasks.list_overdue(conn, owner_key, user_id);
// Holds no state but its clock and opens no transaction; every write is one statement, so a failed write
// changes no row. Errors are TaskError; a failure of the database layer is its Database kind ("Database error:
// ..."). Info lines under "orlix_tasks::repository::task_repo" follow successful writes only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/repository/task_inputs.h"
#include "orlix/tasks/task.h"
#include "orlix/tasks/task_error.h"

namespace orlix::tasks {

// The log line of each write is written once the write is committed (db::Connection::after_commit): a write
// that the caller's transaction rolls back logs nothing.
class TaskRepository {
 public:
  explicit TaskRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Stores a new pending task of `user_id` under `owner_key` (absent stores NULL: such a task is seen by no
  // scoped read) created now, and returns the stored row. Validation "Title cannot be empty" when the title is
  // blank, "Title cannot be longer than 10000 characters" over kMaxTaskTitleChars; nothing is written then. Logs "Task created".
  TaskResult<task::Model> create_with_owner(db::Connection& conn, const NewTask& task,
                                            std::optional<std::string_view> owner_key, std::int64_t user_id) const;

  // The live row `task_id` of `user_id` under `owner_key`, or none (unknown, someone else's, or deleted).
  TaskResult<std::optional<task::Model>> find_by_id(db::Connection& conn, std::string_view owner_key,
                                                    std::int64_t user_id, std::int64_t task_id) const;

  // Writes `changes` to the row `row` was read from (by id alone; the last writer wins) with `updated_at` = now,
  // and `completed_at` = now when the new status is done (any other status keeps it). Returns the stored row.
  // Refusals, in this order and writing nothing: Deleted when `row` is deleted; InvalidTransition when the
  // status may not move to the new one (the same status included); the title refusals of create_with_owner.
  // A row gone since it was read is the Database error "None of the records are updated". Logs "Task updated".
  TaskResult<task::Model> update_existing(db::Connection& conn, const task::Model& row,
                                          const TaskChanges& changes) const;

  // Writes `changes` only while the stored row still has the status, title and `updated_at` of `expected` (read
  // some time before) and is a live row of `user_id` under `owner_key`; sets `updated_at` = now and, when the
  // status changes, `completed_at` = now for done and NULL for any other status. Returns the row as stored.
  // Refusals, writing nothing: NotFound(id) when `expected` is not a row of theirs (no id, another user, another
  // or no owner key); Deleted; InvalidTransition; Validation; Conflict(id) when the stored row changed meanwhile;
  // NotFound(id) when it is gone after the write. Writes no log line.
  TaskResult<task::Model> update_if_unchanged(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                              const task::Model& expected, const TaskChanges& changes) const;

  // Sets `deleted_at` = now on the live row `task_id` of `user_id` under `owner_key` (nothing else, not even
  // `updated_at`). NotFound(task_id) when there is none, so deleting twice fails the second time. Logs
  // "Task soft deleted".
  TaskResult<std::monostate> delete_scoped(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                           std::int64_t task_id) const;

  // Sets `deleted_at` and `updated_at` = now on the live rows among `task_ids` of `user_id` under `owner_key`, in
  // one UPDATE on `conn` (the caller's transaction); returns the number of rows changed (0 without a statement
  // for no id). Logs "Tasks soft deleted" when it is not 0.
  TaskResult<std::uint64_t> delete_many_scoped(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                               std::span<const std::int64_t> task_ids) const;

  // Sets `deleted_at` = now on every live task of `user_id` made from `note_id`, whatever its owner key, in
  // one UPDATE on `conn` (the caller's transaction when it deletes the note); tasks deleted earlier keep
  // their time. Returns the number of rows changed and logs "Tasks soft deleted for note" when it is not 0.
  TaskResult<std::uint64_t> delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                                 std::int64_t user_id) const;

  // One page of the rows matching `query` (every user and owner for the conditions left out): undated first,
  // then by due date, newest first among equals; `page` counts from 0. The total counts every matching row.
  // Validation "Page size must be at least 1" for a page size of 0. A page beyond the rows is empty, however
  // large its number.
  TaskResult<TaskPage> list_page(db::Connection& conn, const TaskQuery& query, std::uint64_t page,
                                 std::uint64_t page_size) const;

  // The open tasks (pending or in progress), at most `limit`: dated before undated, earliest due date first,
  // then high before medium before low, in progress before pending, newest first.
  TaskResult<std::vector<task::Model>> list_open(db::Connection& conn, std::int64_t user_id,
                                                 std::string_view owner_key, std::uint64_t limit) const;

  // The live tasks of `user_id` under `owner_key` made from `note_id`, whatever their status, oldest first.
  TaskResult<std::vector<task::Model>> list_for_note(db::Connection& conn, std::string_view owner_key,
                                                     std::int64_t user_id, std::int64_t note_id) const;

  // The tasks neither done nor cancelled whose due date is before today, earliest first. Undated tasks are never
  // overdue.
  TaskResult<std::vector<task::Model>> list_overdue(db::Connection& conn, std::string_view owner_key,
                                                    std::int64_t user_id) const;

  // The tasks neither done nor cancelled due from `first` to `last`, both included, earliest first.
  TaskResult<std::vector<task::Model>> list_due_between(db::Connection& conn, std::int64_t user_id,
                                                        std::string_view owner_key, time::Date first,
                                                        time::Date last) const;

  // The briefing's focus tasks: neither done nor cancelled, due on or before today, and recent by one of a due
  // date on or after `window_start_date`, a creation or an update at or after `window_start`. Latest due date
  // first, then newest; at most `limit`.
  TaskResult<std::vector<task::Model>> list_recent_focus(db::Connection& conn, std::int64_t user_id,
                                                         std::string_view owner_key, time::Timestamp window_start,
                                                         time::Date window_start_date, std::uint64_t limit) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::tasks
