// The account's projects listed, created and edited: the session user's and the current owner key's, read once
// per call. Status and health words that are not recognised count as absent. Errors are the texts the front end
// shows (a database error's, "Not found: Project not found"). Block on the database.
//   auto created = create_project(state, input);  if (!created) return created.error();
#pragma once

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "records/outcome.h"
#include "records/project_records.h"

namespace orlix::commands {

// In the database's order.
Outcome<std::vector<ProjectResponse>> list_projects(const app::AppState& state);
// Active and green unless told otherwise.
Outcome<ProjectResponse> create_project(const app::AppState& state, CreateProjectInput input);
Outcome<ProjectResponse> update_project(const app::AppState& state, std::int64_t project_id, UpdateProjectInput input);

}  // namespace orlix::commands
