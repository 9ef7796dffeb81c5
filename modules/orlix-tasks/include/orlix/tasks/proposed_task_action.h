// One prepared change of an action plan: what the validator accepted from the planner's proposal, kept in the
// plan registry until the user confirms it, then applied. Task kinds carry the target task's row as read when
// the plan was prepared; "update_workout_set" carries only the set's fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/tasks/task.h"

namespace orlix::tasks {

struct ProposedTaskAction {
  std::string action_id;  // random UUID, lower-case hyphenated; unique within its plan
  std::string kind;       // "update_task", "complete_task", "reopen_task", "delete_task", "update_workout_set"
  std::optional<std::int64_t> task_id;
  std::optional<std::int64_t> set_id;
  std::optional<std::string> title;
  std::optional<std::string> status;    // as the planner named it; it parses
  std::optional<std::string> priority;  // as the planner named it; it parses
  std::optional<std::string> due_date;  // "YYYY-MM-DD"
  std::optional<std::int64_t> project_id;
  std::optional<double> weight_kg;
  std::optional<std::int64_t> reps;
  std::string reason;        // trimmed, at most 200 characters
  std::string target_label;  // the task's or set's label shown to the user
  std::string record_fingerprint;  // SHA-256 of the target row's JSON state at planning time, lower-case hex
  std::optional<task::Model> task_precondition;

  friend bool operator==(const ProposedTaskAction&, const ProposedTaskAction&) = default;
};

}  // namespace orlix::tasks
