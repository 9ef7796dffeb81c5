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
#include "orlix/json/convert.h"
#include "records/task_inputs.h"
#include "records/task_response.h"
#include "tasks/task_edits.h"
#include "tasks/task_scope.h"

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

Reply task_reply(const Outcome<tasks::task::Model>& task) {
  if (!task) return task.error();
  return JsonText{json::to_text(task_response(*task))};
}

Outcome<std::int64_t> task_id_arg(const CommandCall& call) { return require_arg<std::int64_t>(call, "id"); }

Reply list_tasks(const CommandCall& call) {
  auto filters = optional_arg<TaskFilterInput>(call, "filters");
  if (!filters) return filters.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) -> Reply {
    auto rows = tasks::list_tasks(conn, clock, scope, *filters);
    if (!rows) return rows.error();
    std::vector<TaskResponse> listed;
    listed.reserve(rows->size());
    for (auto& row : *rows) listed.push_back(task_response(std::move(row)));
    return JsonText{task_list_ipc_body(listed)};
  });
}

Reply create_task(const CommandCall& call) {
  auto input = require_arg<CreateTaskInput>(call, "input");
  if (!input) return input.error();
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) {
    return task_reply(tasks::create_task(conn, clock, scope, *input));
  });
}

Reply update_task(const CommandCall& call) {
  auto id = task_id_arg(call);
  if (!id) return id.error();
  auto input = require_arg<UpdateTaskInput>(call, "input");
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
  return in_task_scope(call, [&](auto& conn, const auto& clock, const auto& scope) -> Reply {
    if (auto deleted = tasks::delete_task(conn, clock, scope, *id); !deleted) return deleted.error();
    return JsonText::null();
  });
}

Reply get_task_stats(const CommandCall& call) {
  return in_task_scope(call, [](auto& conn, const auto& clock, const auto& scope) -> Reply {
    auto stats = tasks::task_stats(conn, clock, scope);
    if (!stats) return stats.error();
    return JsonText{json::to_text(*stats)};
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
}

}  // namespace orlix::commands
