/*
 * Carries out the listing, creation and editing of projects for one account. A call first reads
 * whose projects are meant, then takes a database connection, makes a single repository call with
 * that user id and owner key, and turns the resulting rows into response records. Create and
 * update share the helpers that read the input and shape the outcome. Failing to get a connection
 * is a Store failure at once, while errors of the repository are sorted by kind.
 */
#include "projects/project_edits.h"

#include <optional>
#include <utility>

#include "orlix/db/repository/projects.h"
#include "tasks/task_scope.h"

namespace orlix::projects {
namespace {

using Kind = ProjectFailureKind;

// A name no device would take is the user's to mend, not the store's failure.
ProjectFailure repository_failure(error::Error e) {
  // Tested before failure_of(), which is only told about the NotFound and Store kinds.
  if (e.kind() == error::ErrorKind::Validation) return ProjectFailure(Kind::Refused, std::move(e));
  return failure_of(std::move(e), Kind::NotFound, Kind::Store);
}

// The columns a create or update input names: its texts as given, its status and health words read.
template <class Columns, class Input>
Columns project_columns(Input& input) {
  // Moves the texts out of `input`, so the caller must not read them afterwards. A status or
  // health that is missing and one that is not recognised both end as nullopt, so the repository
  // cannot tell them apart. Both column types need these fields in this order for the designated
  // initialisers to compile.
  return Columns{.name = std::move(input.name),
                 .description = std::move(input.description),
                 .icon_emoji = std::move(input.icon_emoji),
                 .status = input.status ? records::projects::parse_status(*input.status) : std::nullopt,
                 .health = input.health ? records::projects::parse_health(*input.health) : std::nullopt};
}

// Takes the row by value so that its contents can be moved into the response.
ProjectResult<records::ProjectResponse> project_outcome(Result<db::project::Model> row) {
  if (!row) return repository_failure(row.error());
  return records::projects::project_to_response(std::move(*row));
}

}  // namespace

ProjectResult<std::vector<records::ProjectResponse>> list_projects(const app::AppState& state) {
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return ProjectFailure(Kind::Store, conn.error());
  auto rows = db::ProjectRepository(state.clock()).list(**conn, owner.user_id, owner.owner_key);
  if (!rows) return repository_failure(rows.error());
  std::vector<records::ProjectResponse> out;
  out.reserve(rows->size());
  // Each row is moved from, so `rows` is spent after the loop; the repository's order is kept.
  for (db::project::Model& row : *rows) out.push_back(records::projects::project_to_response(std::move(row)));
  return out;
}

ProjectResult<records::ProjectResponse> create_project(const app::AppState& state, records::CreateProjectInput input) {
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  // Read before the connection is acquired, so none is held during the conversion.
  const auto project = project_columns<db::NewProject>(input);
  auto conn = state.db()->acquire();
  if (!conn) return ProjectFailure(Kind::Store, conn.error());
  return project_outcome(db::ProjectRepository(state.clock()).create(**conn, owner.user_id, owner.owner_key, project));
}

ProjectResult<records::ProjectResponse> update_project(const app::AppState& state, std::int64_t project_id, records::UpdateProjectInput input) {
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  const auto changes = project_columns<db::ProjectChanges>(input);
  auto conn = state.db()->acquire();
  if (!conn) return ProjectFailure(Kind::Store, conn.error());
  // The id goes along with the user id and owner key, so the repository has the account at hand as
  // well as the project.
  return project_outcome(
      db::ProjectRepository(state.clock()).update(**conn, owner.user_id, owner.owner_key, project_id, changes));
}

}  // namespace orlix::projects
