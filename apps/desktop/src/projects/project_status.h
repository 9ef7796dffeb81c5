// A project's status page: the project, how many live tasks it has and how many of the first 200 are still
// open, and its ten newest notes.
//   auto page = project_status(conn, tasks::task_scope_of(state), project_id);
// Blocks on the database: call it from the blocking pool.
#pragma once

#include <cstdint>

#include "orlix/db/connection.h"
#include "projects/project_failure.h"
#include "records/project_records.h"
#include "tasks/task_scope.h"

namespace orlix::projects {

// Fails with "Project not found" when the owner has no such project, or with the database's or the task
// repository's display text.
ProjectResult<records::ProjectStatusResponse> project_status(db::Connection& conn, const tasks::TaskScope& owner, std::int64_t project_id);

}  // namespace orlix::projects
