// The action plan commands: a spoken or typed change request becomes a plan the user confirms, then the
// selected actions are applied. Both wait on the database (and the planner on the backend), so both run on the
// blocking pool.
#include <string>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "orlix/json/convert.h"
#include "records/action_plan_replies.h"
#include "tasks/action_apply.h"
#include "tasks/action_planner.h"

namespace orlix::commands {
namespace {

void propose_task_actions(PendingCall call) {
  auto request = require_string(call.call(), "request");
  if (!request) return call.answer(request.error());
  call.app().runtime.run_blocking([call, request = std::move(*request)] {
    auto plan = tasks::plan_task_actions(*call.app().state, request, call.stop_token());
    if (!plan) return call.answer(room_error(plan.error()));
    call.answer(records::JsonText{json::to_text(*plan)});
  });
}

void apply_task_actions(PendingCall call) {
  auto plan_id = require_string(call.call(), "planId");
  if (!plan_id) return call.answer(plan_id.error());
  auto selected = require_arg<std::vector<std::string>>(call.call(), "selectedActionIds");
  if (!selected) return call.answer(selected.error());
  call.app().runtime.run_blocking([call, plan_id = std::move(*plan_id), selected = std::move(*selected)] {
    auto results = tasks::apply_task_actions(call.app(), plan_id, selected);
    if (!results) return call.answer(room_error(results.error()));
    call.answer(records::JsonText{json::to_text(*results)});
  });
}

}  // namespace

void register_agent_action_commands(CommandRegistry& registry) {
  // propose_task_actions {request} -> {planId, summary, actions, rejected}; nothing is written. The plan lives
  // 600 s; planId is null when nothing was accepted.
  registry.add("propose_task_actions", propose_task_actions);
  // apply_task_actions {planId, selectedActionIds} -> [{actionId, kind, targetLabel, ok, detail}] in selection
  // order; emits "tasks-updated" and "workouts-updated" for what changed.
  registry.add("apply_task_actions", apply_task_actions);
}

}  // namespace orlix::commands
