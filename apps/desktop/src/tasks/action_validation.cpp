#include "tasks/action_validation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "records/task_parsers.h"

namespace orlix::tasks {
namespace {

constexpr std::size_t kMaxActionText = 200;
constexpr double kTolerance = 0.0001;

// A proposal the request or the candidates do not allow, with why.
TaskFailure reject(std::string text) { return TaskFailure(TaskFailureKind::Refused, std::move(text)); }

bool longer_than(std::string_view text, std::size_t chars) {
  return text::utf8::first_chars(text, chars).size() < text.size();
}

// Code points below 32 and from 127 to 159.
bool has_control_char(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::utf8::next(text, pos);
    if (c < 32 || (c >= 127 && c <= 159)) return true;
  }
  return false;
}

bool is_invalid_action_text(std::string_view trimmed) {
  return longer_than(trimmed, kMaxActionText) || has_control_char(trimmed);
}

bool close_to(double a, double b) { return std::abs(a - b) <= kTolerance; }

// A proposal's task checks for complete, reopen and delete, which change nothing but the status or the row.
TaskRoomResult<ProposedTaskAction> validate_status_action(const CloudProposedAction& p, ProposedTaskAction action,
                                                          const ActionCandidateMaps& candidates) {
  if (!p.task_id) return reject(fmt::format("{} without a task id", p.kind));
  const auto found = candidates.tasks.find(*p.task_id);
  if (found == candidates.tasks.end()) return reject(fmt::format("{} on unknown task #{}", p.kind, *p.task_id));
  if (p.set_id || p.title || p.status || p.priority || p.due_date || p.project_id || p.weight_kg || p.reps) {
    return reject(fmt::format("{} with unrelated fields", p.kind));
  }
  const TaskStatus status = found->second.row.status;
  const bool suits = p.kind == "complete_task"  ? status == TaskStatus::Pending || status == TaskStatus::InProgress
                     : p.kind == "reopen_task" ? status != TaskStatus::Pending
                                               : true;
  if (!suits) return reject(fmt::format("{} is not valid for task #{}", p.kind, *p.task_id));
  action.task_id = p.task_id;
  action.target_label = found->second.target_label;
  action.record_fingerprint = found->second.record_fingerprint;
  action.task_precondition = found->second.row;
  return action;
}

TaskRoomResult<ProposedTaskAction> validate_task_update(const CloudProposedAction& p, ProposedTaskAction action,
                                                        const ActionCandidateMaps& candidates,
                                                        const ActionRequestCapability& capability) {
  if (!p.task_id) return reject("update_task without a task id");
  const std::int64_t id = *p.task_id;
  const auto found = candidates.tasks.find(id);
  if (found == candidates.tasks.end()) return reject(fmt::format("update_task on unknown task #{}", id));
  if (p.set_id || p.weight_kg || p.reps) return reject("update_task with workout fields");
  const task::Model& task = found->second.row;
  bool changes = false;

  std::optional<std::string> title;
  if (p.title) {
    title = std::string(text::trim_white_space(*p.title));
    if (title->empty()) return reject(fmt::format("update_task #{} with an empty title", id));
    if (is_invalid_action_text(*title)) return reject(fmt::format("update_task #{} with an invalid title", id));
    if (!capability.allows_title(*title)) {
      return reject(fmt::format("update_task #{} with a title not present in the request", id));
    }
    changes = changes || *title != task.title;
  }
  if (p.status) {
    const auto status = parse_status(*p.status);
    if (!status) return reject(fmt::format("update_task #{} with an invalid status", id));
    if (std::find(capability.statuses.begin(), capability.statuses.end(), *status) == capability.statuses.end()) {
      return reject(fmt::format("update_task #{} with a status not requested by the user", id));
    }
    if (!can_transition_to(task.status, *status)) {
      return reject(fmt::format("update_task #{} with an invalid status transition", id));
    }
    changes = true;  // the transition rule refuses the current status
  }
  if (p.priority) {
    const auto priority = parse_priority(*p.priority);
    if (!priority) return reject(fmt::format("update_task #{} with an invalid priority", id));
    if (std::find(capability.priorities.begin(), capability.priorities.end(), *priority) ==
        capability.priorities.end()) {
      return reject(fmt::format("update_task #{} with a priority not requested by the user", id));
    }
    changes = changes || *priority != task.priority;
  }
  if (p.due_date) {
    const auto due = time::parse_date(*p.due_date);
    if (!due) return reject(fmt::format("update_task #{} with an invalid due date", id));
    if (!capability.due_date_change) return reject(fmt::format("update_task #{} with an unrequested due date", id));
    changes = changes || task.due_date != *due;
  }
  if (p.project_id) {
    if (!capability.project_change) return reject(fmt::format("update_task #{} with an unrequested project", id));
    if (!candidates.projects.contains(*p.project_id)) {
      return reject(fmt::format("update_task #{} with an unknown project", id));
    }
    changes = changes || task.project_id != p.project_id;
  }
  if (!changes) return reject(fmt::format("update_task #{} without any change", id));

  action.task_id = id;
  action.project_id = p.project_id;
  action.title = std::move(title);
  action.status = p.status;
  action.priority = p.priority;
  action.due_date = p.due_date;
  action.target_label = found->second.target_label;
  action.record_fingerprint = found->second.record_fingerprint;
  action.task_precondition = task;
  return action;
}

bool mentioned(double value, const std::vector<double>& numbers) {
  return std::any_of(numbers.begin(), numbers.end(), [value](double n) { return close_to(value, n); });
}

TaskRoomResult<ProposedTaskAction> validate_set_update(const CloudProposedAction& p, ProposedTaskAction action,
                                                       const ActionCandidateMaps& candidates,
                                                       const ActionRequestCapability& capability) {
  if (!p.set_id) return reject("update_workout_set without a set id");
  const std::int64_t id = *p.set_id;
  const auto found = candidates.sets.find(id);
  if (found == candidates.sets.end()) return reject(fmt::format("update_workout_set on unknown set #{}", id));
  if (p.task_id || p.title || p.status || p.priority || p.due_date || p.project_id) {
    return reject(fmt::format("update_workout_set #{} with task fields", id));
  }
  if (!p.weight_kg && !p.reps) return reject(fmt::format("update_workout_set #{} without any change", id));
  if (p.weight_kg && !capability.weight_change) {
    return reject(fmt::format("update_workout_set #{} with an unrequested weight", id));
  }
  if (p.reps && !capability.reps_change) return reject(fmt::format("update_workout_set #{} with unrequested reps", id));
  if (p.weight_kg && !(std::isfinite(*p.weight_kg) && *p.weight_kg >= 0 && *p.weight_kg <= 2000)) {
    return reject(fmt::format("update_workout_set #{} with an invalid weight", id));
  }
  if (p.reps && (*p.reps < 1 || *p.reps > 10000)) {
    return reject(fmt::format("update_workout_set #{} with invalid reps", id));
  }
  if ((p.weight_kg && !mentioned(*p.weight_kg, capability.numbers)) ||
      (p.reps && !mentioned(static_cast<double>(*p.reps), capability.numbers))) {
    return reject(fmt::format("update_workout_set #{} with a value not present in the request", id));
  }
  const WorkoutSetCandidate& set = found->second;
  const bool weight_changes = p.weight_kg && (!set.weight_kg || !close_to(*set.weight_kg, *p.weight_kg));
  const bool reps_changes = p.reps && (!set.reps || *set.reps != *p.reps);
  if (!weight_changes && !reps_changes) {
    return reject(fmt::format("update_workout_set #{} without any effective change", id));
  }
  action.set_id = id;
  action.weight_kg = p.weight_kg;
  action.reps = p.reps;
  action.target_label = set.target_label;
  action.record_fingerprint = set.record_fingerprint;
  return action;
}

}  // namespace

TaskRoomResult<ProposedTaskAction> validate_action(CloudProposedAction proposed, const ActionCandidateMaps& candidates,
                                                   const ActionRequestCapability& capability) {
  if (!capability.allows(proposed.kind)) {
    return reject(fmt::format("{} was not authorized by the user's request", proposed.kind));
  }
  const std::string_view reason = text::trim_white_space(proposed.reason);
  if (reason.empty() || is_invalid_action_text(reason)) return reject("invalid reason");
  ProposedTaskAction action{.action_id = uuid::new_v4(), .kind = proposed.kind, .reason = std::string(reason)};
  if (proposed.kind == "update_task") return validate_task_update(proposed, std::move(action), candidates, capability);
  if (proposed.kind == "update_workout_set") {
    return validate_set_update(proposed, std::move(action), candidates, capability);
  }
  return validate_status_action(proposed, std::move(action), candidates);
}

}  // namespace orlix::tasks
