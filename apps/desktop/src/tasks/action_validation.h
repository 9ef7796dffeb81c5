// The check of one action proposed by the cloud planner against what the request permits and what the planner
// was offered: an action on a task, set or project that was not a candidate, a field the request did not ask
// to change, or a value it did not write is refused. Pure: reads no database and writes nothing.
//   auto accepted = validate_action(std::move(proposed), task_candidates, set_candidates, projects, capability);
//   if (!accepted) rejected.push_back(accepted.error());   // "complete_task on unknown task #12"
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/tasks/cloud_proposed_action.h"
#include "orlix/tasks/proposed_task_action.h"
#include "orlix/tasks/task.h"
#include "tasks/task_failure.h"
#include "tasks/action_request.h"

namespace orlix::tasks {

// A task the planner was offered, with its state when the plan was prepared.
struct TaskCandidate {
  task::Model row;
  std::string target_label;
  std::string record_fingerprint;
};

// A workout set the planner was offered.
struct WorkoutSetCandidate {
  std::string target_label;
  std::string record_fingerprint;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
};

struct ActionCandidateMaps {
  std::map<std::int64_t, TaskCandidate> tasks;
  std::map<std::int64_t, WorkoutSetCandidate> sets;
  std::set<std::int64_t> projects;
};

// The accepted action, with a new random id and the target's state, or the one rejection text of the first
// check that fails.
TaskRoomResult<ProposedTaskAction> validate_action(CloudProposedAction proposed, const ActionCandidateMaps& candidates,
                                                   const ActionRequestCapability& capability);

}  // namespace orlix::tasks
