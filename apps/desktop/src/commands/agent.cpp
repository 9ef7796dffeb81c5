// The agent commands: what the voice agent is doing, which actions it offers now, the daily call budget with
// the per-minute allowance, and the task metrics. Only reset_agent_state changes anything.
#include <string>
#include <vector>

#include "app/logging.h"
#include "commands/all.h"
#include "commands/args.h"
#include "orlix/core/log.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kAgentTarget = "orlix_desktop::commands::agent";

// The fixed part of a state's reply. `busy` is true for the states in which work is going on; a
// paused, waiting or ended state is not busy. The views point at string literals, so they stay
// valid for the whole run.
struct StateRow {
  std::string_view state;
  std::string_view description;
  bool busy;
};

// Indexed by AgentStateKind.
constexpr StateRow kStateRows[] = {
    {"idle", "Ready for input", false},
    {"listening", "Recording audio", true},
    {"paused", "Recording paused", false},
    {"transcribing", "Converting speech to text", true},
    {"processing", "Processing with AI", true},
    {"waiting_for_approval", "Waiting for user approval", false},
    {"executing", "Executing approved actions", true},
    {"completed", "Task completed", false},
    {"failed", "Task failed", false},
};

// Takes one copy of the state and derives the name, the busy flag and the task id from it, so the
// fields of a reply describe the same moment even if the agent moves on meanwhile.
Reply get_agent_state(const CommandCall& call) {
  const agent::AgentState current = call.app.state->agent().current_state();
  // The index is not checked, so the table needs a row for each kind in the enum's order. A kind
  // with the value 4 picks "processing"; inserting a kind before it without adding a row would
  // shift every later description.
  const StateRow& row = kStateRows[static_cast<std::size_t>(current.kind())];
  // The pointer is null unless the state holds Processing, so the other states report no task id,
  // "executing" included.
  const auto* processing = std::get_if<agent::Processing>(&current.value());
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("state", row.state);
  object.field_str("description", row.description);
  object.field_bool("isBusy", row.busy);
  object.field_opt_i64("taskId", processing ? std::optional<std::int64_t>(processing->task_id) : std::nullopt);
  object.close();
  return records::JsonText{std::move(out)};
}

// Copies the names into owned strings while `state` is still in scope, so callers can use the list
// after the read access has ended and the agent has changed state.
std::vector<std::string> available_actions(const app::AgentServices& agent) {
  auto state = agent.state().read();
  const auto tools = state->available_tools();
  return std::vector<std::string>(tools.begin(), tools.end());
}

Reply get_available_actions(const CommandCall& call) {
  std::string out;
  json::write(out, available_actions(call.app.state->agent()));
  return records::JsonText{std::move(out)};
}

// Answers from the same list that get_available_actions returns. The comparison is exact,
// including case. A refusal comes back as an error that names the state, so a caller never
// receives false.
Reply can_perform_action(const CommandCall& call) {
  auto action = require_string(call, "action");
  if (!action) return action.error();
  const app::AgentServices& agent = call.app.state->agent();
  // The returned vector is a temporary that the loop keeps alive until it ends. An empty list
  // skips the body and leads straight to the refusal.
  for (const auto& name : available_actions(agent)) {
    if (name == *action) return records::JsonText::of(true);
  }
  return CommandError(fmt::format("Action '{}' not available in current state: {}", *action,
                                  agent.current_state().debug_text()));
}

// Replaces the state value and nothing more: the handler itself cancels no work and leaves the
// budget and the metrics as they were.
Reply reset_agent_state(const CommandCall& call) {
  {
    // The inner block ends the write access before the log call, so logging does not hold up other
    // users of the state.
    auto state = call.app.state->agent().state().write();
    *state = agent::Idle{};
  }
  log::info(kAgentTarget, "Agent state reset to Idle");
  return records::JsonText::null();
}

// Gathers the daily figures and the per-minute figures from the one gate that the agent's services
// share.
Reply get_budget_status(const CommandCall& call) {
  agent::ApiGate& gate = *call.app.state->agent().api_gate();
  // Read once into locals, so that dailyUsage, dailyLimit and isExceeded agree within a reply; a
  // second read could already include another call.
  const std::uint32_t used = gate.used_today();
  const std::uint32_t limit = gate.daily_limit();
  const float percent = gate.usage_percent();
  std::string out;
  json::ObjectWriter object(out);
  object.field_u32("dailyLimit", limit);
  object.field_u32("dailyUsage", used);
  object.field_f32("usagePercent", percent);
  // Reaching the limit counts as exceeded: with a limit of 100, 99 used gives false and 100 gives
  // true. A limit of 0 gives true from the start, since 0 >= 0.
  object.field_bool("isExceeded", used >= limit);
  object.field_u32("rpmLimit", gate.request_cap());
  object.field_u32("rpmAvailable", gate.available_requests());
  object.close();
  return records::JsonText{std::move(out)};
}

Reply get_agent_metrics(const CommandCall& call) {
  const app::AgentServices& agent = call.app.state->agent();
  // The snapshot is taken for a moment on the agent's own steady clock, not for wall time. All the
  // fields below come from this one snapshot.
  const agent::MetricsSnapshot m = agent.metrics()->snapshot(agent.steady_clock().now());
  std::string out;
  json::ObjectWriter object(out);
  object.field_u64("tasksCreated", m.tasks_created);
  object.field_u64("tasksCompleted", m.tasks_completed);
  object.field_u64("tasksFailed", m.tasks_failed);
  object.field_u64("tasksCancelled", m.tasks_cancelled);
  object.field_u64("queueDepth", m.queue_depth);
  object.field_f64("avgLatencyMs", m.avg_latency_ms);
  object.field_f64("successRate", m.success_rate);
  object.field_u64("uptimeSecs", m.uptime_secs);
  object.close();
  return records::JsonText{std::move(out)};
}

}  // namespace

// The handlers are registered directly, without the on_blocking_pool wrapper that generate_draft
// uses, so work that blocks should not be added to them as they stand. The names and the JSON keys
// are what callers depend on; renaming either breaks them.
void register_agent_commands(CommandRegistry& registry) {
  // get_agent_state {} -> {state, description, isBusy, taskId}.
  registry.add("get_agent_state", get_agent_state);
  // get_available_actions {} -> the tool names the current state offers.
  registry.add("get_available_actions", get_available_actions);
  // can_perform_action {action} -> true, or "Action '{}' not available in current state: {debug text}".
  registry.add("can_perform_action", can_perform_action);
  // reset_agent_state {} -> null; the state is Idle again, whatever ran.
  registry.add("reset_agent_state", reset_agent_state);
  // get_budget_status {} -> {dailyLimit, dailyUsage, usagePercent, isExceeded, rpmLimit, rpmAvailable}.
  registry.add("get_budget_status", get_budget_status);
  // get_agent_metrics {} -> the task counters, average latency, success rate and uptime.
  registry.add("get_agent_metrics", get_agent_metrics);
}

}  // namespace orlix::commands
