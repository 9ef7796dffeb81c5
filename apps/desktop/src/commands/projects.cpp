// The project commands: the account's projects listed, created and edited, a project's status page, and
// spoken or typed project commands applied at once. Projects belong to the session user and the current
// owner key together; none of these commands emits an event.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "orlix/db/repository/projects.h"
#include "projects/project_status.h"
#include "projects/project_voice.h"
#include "records/project_records.h"
#include "records/reply_body.h"
#include "tasks/task_scope.h"

namespace orlix::commands {
namespace {

// The columns a create or update input names: its texts as given, its status and health words read (a word
// that is not recognised counts as absent).
template <class Columns, class Input>
Columns project_columns(Input& input) {
  return Columns{.name = std::move(input.name),
                 .description = std::move(input.description),
                 .icon_emoji = std::move(input.icon_emoji),
                 .status = input.status ? projects::parse_status(*input.status) : std::nullopt,
                 .health = input.health ? projects::parse_health(*input.health) : std::nullopt};
}

Reply project_reply(Result<db::project::Model> row) {
  if (!row) return row.error();
  return JsonText{reply_body(projects::project_to_response(std::move(*row)))};
}

Reply list_projects(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto rows = db::ProjectRepository(state.clock()).list(**conn, owner.user_id, owner.owner_key);
  if (!rows) return rows.error();
  std::vector<ProjectResponse> out;
  out.reserve(rows->size());
  for (db::project::Model& row : *rows) out.push_back(projects::project_to_response(std::move(row)));
  return JsonText{reply_body(out)};
}

Reply create_project(const CommandCall& call) {
  auto input = require_arg<CreateProjectInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  const auto project = project_columns<db::NewProject>(*input);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return project_reply(db::ProjectRepository(state.clock()).create(**conn, owner.user_id, owner.owner_key, project));
}

Reply update_project(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto input = require_arg<UpdateProjectInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope owner = tasks::task_scope_of(state);
  const auto changes = project_columns<db::ProjectChanges>(*input);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return project_reply(
      db::ProjectRepository(state.clock()).update(**conn, owner.user_id, owner.owner_key, *id, changes));
}

Reply get_project_status(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto status = project_status(**conn, tasks::task_scope_of(state), *id);
  if (!status) return status.error();
  return JsonText{reply_body(*status)};
}

Reply apply_project_voice(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  auto result = apply_project_voice_text(*call.app.state, *text, call.stop);
  if (!result) return result.error();
  return JsonText{reply_body(*result)};
}

}  // namespace

void register_project_commands(CommandRegistry& registry) {
  // list_projects {} -> [ProjectResponse] of the session user and owner key, in the database's order.
  registry.add("list_projects", on_blocking_pool<list_projects>);
  // create_project {input: CreateProjectInput} -> ProjectResponse; active and green unless told otherwise.
  registry.add("create_project", on_blocking_pool<create_project>);
  // update_project {id, input: UpdateProjectInput} -> ProjectResponse; "Not found: Project not found".
  registry.add("update_project", on_blocking_pool<update_project>);
  // get_project_status {id} -> ProjectStatusResponse; "Project not found".
  registry.add("get_project_status", on_blocking_pool<get_project_status>);
  // apply_project_voice_text {text} -> ProjectVoiceResult; the commands of a spoken request, applied at once.
  registry.add("apply_project_voice_text", on_blocking_pool<apply_project_voice>);
}

}  // namespace orlix::commands
