// The task screen's work: the filtered list, the statistics, and the five edits (create, update, complete,
// reopen, delete). Each edit runs its checks, its task write and its reminder step in one transaction on
// `conn`, so a failure anywhere leaves the task and its reminders as they were and the error answered is true.
//   const TaskScope scope{.owner_key = owner_key, .user_id = user_id};
//   auto created = tasks::create_task(conn, clock, scope, input);   // "Project not found", "Validation error: ..."
// Failures carry their kind beside the text the front end shows: the task error's, "Project not found" /
// "Contact not found" (NotFound), or the shared error's (Store) for the reminder and transaction steps.
// Blocks on the database: call from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/service/task_service.h"
#include "orlix/tasks/task.h"
#include "records/task_inputs.h"
#include "tasks/task_failure.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {

// The first 100 live tasks matching `filters` (none: all), undated first, then by due date, newest first.
TaskRoomResult<std::vector<task::Model>> list_tasks(db::Connection& conn, const time::Clock& clock,
                                                    const TaskScope& scope,
                                                    const std::optional<records::TaskFilterInput>& filters);

TaskRoomResult<TaskStats> task_stats(db::Connection& conn, const time::Clock& clock, const TaskScope& scope);

// Checks the project, then the contact, creates the task and schedules its reminder; the stored row.
TaskRoomResult<task::Model> create_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        const records::CreateTaskInput& input);

// Checks the input's project, then its contact, then reads the task ("Task not found: {id}"), writes the
// changes under the status rule and replaces its reminder; the stored row.
TaskRoomResult<task::Model> update_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        std::int64_t task_id, const records::UpdateTaskInput& input);

// Moves the task to done ("Task already completed" when it is, the transition error when it is cancelled) and
// deletes its unsent reminders; the stored row.
TaskRoomResult<task::Model> complete_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                          std::int64_t task_id);

// Moves the task back to pending (the transition error for a pending one; `completed_at` is kept) and
// schedules its reminder again when it qualifies; the stored row.
TaskRoomResult<task::Model> reopen_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                        std::int64_t task_id);

// Soft-deletes the task ("Task not found: {id}" when there is no live one) and deletes its unsent reminders.
TaskRoomResult<std::monostate> delete_task(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                           std::int64_t task_id);

}  // namespace orlix::tasks
