// The task commands of the front end: the task screen's list, edits and statistics. Each works in the account
// read once at its start (the session user and the current owner key) and waits on the database, so each runs
// on the blocking pool; the edits keep the task's reminder notification in step within the same transaction.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "orlix/json/convert.h"
#include "orlix/core/log.h"
#include "records/json_text.h"
#include "records/task_inputs.h"
#include "records/task_proposal_input.h"
#include "records/task_response.h"
#include "tasks/task_edits.h"
#include "tasks/task_proposal_approval.h"
#include "tasks/task_scope.h"
#include "tasks/task_voice_extraction.h"

namespace orlix::commands {
namespace {

// Runs `work(conn, clock, scope)` on a connection of the application's database in the caller's account.
template <class Work>
Reply in_task_scope(const CommandCall& call, Work work) {
  const app::AppState& state = *call.app.state;
  const tasks::TaskScope scope = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  return work(**conn, state.clock(), scope);
}

constexpr std::string_view kTasksTarget = "orlix_desktop_lib::commands::tasks";
constexpr std::string_view kTasksUpdatedEvent = "tasks-updated";

Reply task_reply(const tasks::TaskRoomResult<tasks::task::Model>& task) {
  if (!task) return room_error(task.error());
  return records::JsonText{json::to_text(records::task_response(*task))};
}

Reply task_list_reply(std::vector<tasks::task::Model> rows) {
  std::vector<records::TaskResponse> replies;
  replies.reserve(rows.size());
  for (auto& row : rows) replies.push_back(records::task_response(std::move(row)));
  return records::JsonText{records::task_list_ipc_body(replies)};
}

Outcome<std::int64_t> task_id_arg(const CommandCall& call) { return require_arg<std::int64_t>(call, "id"); }

Reply list_tasks(const CommandCall& call) {
  auto filters = optional_arg<records::TaskFilterInput>(call, "filters");
  if (!filters) return filters.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) -> Reply {
    auto rows = tasks::list_tasks(conn, clock, scope, *filters);
    if (!rows) return room_error(rows.error());
    return task_list_reply(std::move(*rows));
  });
}

Reply create_task(const CommandCall& call) {
  auto input = require_arg<records::CreateTaskInput>(call, "input");
  if (!input) return input.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return task_reply(tasks::create_task(conn, clock, scope, *input));
  });
}

Reply update_task(const CommandCall& call) {
  auto id = task_id_arg(call);
  if (!id) return id.error();
  auto input = require_arg<records::UpdateTaskInput>(call, "input");
  if (!input) return input.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return task_reply(tasks::update_task(conn, clock, scope, *id, *input));
  });
}

Reply complete_task(const CommandCall& call) {
  auto id = task_id_arg(call);
  if (!id) return id.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return task_reply(tasks::complete_task(conn, clock, scope, *id));
  });
}

Reply reopen_task(const CommandCall& call) {
  auto id = task_id_arg(call);
  if (!id) return id.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return task_reply(tasks::reopen_task(conn, clock, scope, *id));
  });
}

Reply delete_task(const CommandCall& call) {
  auto id = task_id_arg(call);
  if (!id) return id.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return null_reply_of(tasks::delete_task(conn, clock, scope, *id));
  });
}

Reply get_task_stats(const CommandCall& call) {
  return in_task_scope(call, [](auto& conn, const auto& clock, const auto& scope) -> Reply {
    auto stats = tasks::task_stats(conn, clock, scope);
    if (!stats) return room_error(stats.error());
    return records::JsonText{json::to_text(*stats)};
  });
}

Reply extract_tasks(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return records::JsonText{records::reply_body(tasks::extract_task_proposals(*call.app.state, *text, call.stop))};
}

Reply approve_task_proposals(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  auto proposals = require_arg<std::vector<records::TaskProposalInput>>(call, "proposals");
  if (!proposals) return proposals.error();
  auto project_id = optional_arg<std::int64_t>(call, "projectId");
  if (!project_id) return project_id.error();
  const tasks::ProposalApproval approval{.note_id = *note_id, .proposals = std::move(*proposals), .project_id = *project_id};
  return in_task_scope(call, [&](db::Connection& conn, const time::Clock& clock, const tasks::TaskScope& scope) -> Reply {
    auto created = tasks::approve_task_proposals(conn, clock, scope, approval);
    if (!created) return room_error(created.error());
    if (auto sent = call.app.platform.events.emit(kTasksUpdatedEvent, json::Value(nullptr)); !sent) {
      log::warn(kTasksTarget, "Could not announce approved tasks: {}", sent.error().to_string());
    }
    return task_list_reply(std::move(*created));
  });
}

}  // namespace

void register_task_commands(CommandRegistry& registry) {
  // list_tasks {filters?: {status, priority, assignee, projectId, dueBefore, dueAfter}} -> [TaskResponse], the
  // first 100; an unknown status or priority text, or a date that does not read, filters nothing.
  registry.add("list_tasks", on_blocking_pool<list_tasks>);
  // create_task {input: CreateTaskInput} -> TaskResponse; "Project not found", "Contact not found",
  // "Validation error: Title cannot be empty".
  registry.add("create_task", on_blocking_pool<create_task>);
  // update_task {id, input: UpdateTaskInput} -> TaskResponse; the reference errors first, then
  // "Task not found: {id}", "Invalid status transition: {from} -> {to}", the title error.
  registry.add("update_task", on_blocking_pool<update_task>);
  // complete_task {id} -> TaskResponse; "Task already completed", or the transition error of a cancelled task.
  registry.add("complete_task", on_blocking_pool<complete_task>);
  // reopen_task {id} -> TaskResponse, pending again with `completed_at` kept; the transition error when pending.
  registry.add("reopen_task", on_blocking_pool<reopen_task>);
  // delete_task {id} -> null; "Task not found: {id}" for a task already deleted.
  registry.add("delete_task", on_blocking_pool<delete_task>);
  // get_task_stats {} -> {pending, in_progress, done, cancelled, overdue}.
  registry.add("get_task_stats", on_blocking_pool<get_task_stats>);
  // extract_tasks {text} -> [TaskVoiceProposal] from the backend's task extraction or the local extractor;
  // stores nothing.
  registry.add("extract_tasks", on_blocking_pool<extract_tasks>);
  // approve_task_proposals {noteId, proposals: [TaskProposalInput], projectId?} -> [TaskResponse]; all or none
  // of the tasks are created; the note's "taskProposals" are cleared and "tasks-updated" is emitted.
  registry.add("approve_task_proposals", on_blocking_pool<approve_task_proposals>);
}

}  // namespace orlix::commands
