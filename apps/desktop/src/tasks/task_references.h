// What every path that writes a task goes through: the checks that the task's project and contact belong to
// the current owner, and the task's reminder notification kept in step with the task as stored.
//   if (auto ok = tasks::ensure_project_exists(conn, owner_key, user_id, input.project_id); !ok) return ok.error();
//   ... write the task ...
//   if (auto ok = tasks::sync_task_reminder(conn, owner_key, stored, user_id, clock); !ok) return ok.error();
// Each runs its statements on `conn` as it is, so a caller's open transaction covers them. Blocks on the
// database: call from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/task.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// Succeeds at once, without a query, when `project_id` is absent; "Project not found" when the owner has no
// such project; the shared error's text when the lookup fails.
TaskRoomResult<std::monostate> ensure_project_exists(db::Connection& conn, std::string_view owner_key,
                                                     std::int64_t user_id, std::optional<std::int64_t> project_id);

// The same for the contact: "Contact not found".
TaskRoomResult<std::monostate> ensure_contact_exists(db::Connection& conn, std::string_view owner_key,
                                                     std::int64_t user_id, std::optional<std::int64_t> contact_id);

// Replaces the task's unsent "task_reminder" notifications with one for `task` as stored, when it still asks
// for one: action type reminder, a scheduled time (past or future alike) and status pending or in progress.
// Sent reminders are never touched. Fails with the shared error's text; a failed insertion leaves the old
// reminders deleted unless the caller's transaction rolls back. `clock` stamps the new row's `created_at`.
TaskRoomResult<std::monostate> sync_task_reminder(db::Connection& conn, std::string_view owner_key,
                                                  const task::Model& task, std::int64_t user_id,
                                                  const time::Clock& clock);

}  // namespace orlix::tasks
