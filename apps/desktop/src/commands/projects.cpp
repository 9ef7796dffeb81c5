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
#include "commands/room_reply.h"
#include "projects/project_edits.h"
#include "projects/project_status.h"
#include "projects/project_voice.h"
#include "records/project_records.h"
#include "records/json_text.h"
#include "tasks/task_scope.h"

namespace orlix::commands {
namespace {

Reply list_projects_command(const CommandCall& call) { return reply_of(projects::list_projects(*call.app.state)); }

Reply create_project_command(const CommandCall& call) {
  auto input = require_arg<records::CreateProjectInput>(call, "input");
  if (!input) return input.error();
  return reply_of(projects::create_project(*call.app.state, std::move(*input)));
}

Reply update_project_command(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto input = require_arg<records::UpdateProjectInput>(call, "input");
  if (!input) return input.error();
  return reply_of(projects::update_project(*call.app.state, *id, std::move(*input)));
}

Reply get_project_status(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto status = projects::project_status(**conn, tasks::task_scope_of(state), *id);
  if (!status) return room_error(status.error());
  return records::JsonText{records::reply_body(*status)};
}

Reply apply_project_voice(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  auto result = projects::apply_project_voice_text(*call.app.state, *text, call.stop);
  if (!result) return room_error(result.error());
  return records::JsonText{records::reply_body(*result)};
}

}  // namespace

void register_project_commands(CommandRegistry& registry) {
  // list_projects {} -> [ProjectResponse] of the session user and owner key, in the database's order.
  registry.add("list_projects", on_blocking_pool<list_projects_command>);
  // create_project {input: CreateProjectInput} -> ProjectResponse; active and green unless told otherwise.
  registry.add("create_project", on_blocking_pool<create_project_command>);
  // update_project {id, input: UpdateProjectInput} -> ProjectResponse; "Not found: Project not found".
  registry.add("update_project", on_blocking_pool<update_project_command>);
  // get_project_status {id} -> ProjectStatusResponse; "Project not found".
  registry.add("get_project_status", on_blocking_pool<get_project_status>);
  // apply_project_voice_text {text} -> ProjectVoiceResult; the commands of a spoken request, applied at once.
  registry.add("apply_project_voice_text", on_blocking_pool<apply_project_voice>);
}

}  // namespace orlix::commands
