// The account's projects listed, created and edited: the session user's and the current owner key's, read once
// per call. Status and health words that are not recognised count as absent. Errors are the texts the front end
// shows (a database error's, "Not found: Project not found"). Block on the database.
//   auto created = create_project(state, input);  if (!created) return created.error();
#pragma once

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "projects/project_failure.h"
#include "records/project_records.h"

namespace orlix::projects {

// In the database's order.
ProjectResult<std::vector<records::ProjectResponse>> list_projects(const app::AppState& state);
// Active and green unless told otherwise.
ProjectResult<records::ProjectResponse> create_project(const app::AppState& state, records::CreateProjectInput input);
ProjectResult<records::ProjectResponse> update_project(const app::AppState& state, std::int64_t project_id, records::UpdateProjectInput input);

}  // namespace orlix::projects
