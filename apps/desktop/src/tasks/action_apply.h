// Applying the actions the user selected from a prepared plan, each guarded against its target having changed
// since the plan was prepared. Three passes: task changes one by one, then every deletion in one transaction,
// then every workout-set change in another; the results come back in the order of the selection.
//   auto results = apply_task_actions(app, plan_id, {action_id});   // [{actionId, kind, targetLabel, ok, detail}]
// Holds the shared side of the session transition lock from its account check to its last write, so a sign-in
// or sign-out waits for it. Emits "tasks-updated" and "workouts-updated" for what changed. Blocks on the
// database: call from the blocking pool.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_handle.h"
#include "orlix/tasks/proposed_task_action.h"
#include "records/action_plan_replies.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// Fails, applying nothing, as Refused with the registry's texts or as AccountChanged with "The signed-in
// account changed. Prepare the action plan again.". Each action's own failure is its result's detail.
TaskRoomResult<std::vector<records::ActionApplyResult>> apply_task_actions(const app::AppHandle& app,
                                                                           std::string_view plan_id,
                                                                           const std::vector<std::string>& selected);

// The "delete_task" actions of `actions` with their position and task row, in order; one without a row gets
// the detail "missing task precondition" at its position in `details` and is left out.
std::vector<std::pair<std::size_t, task::Model>> delete_task_preconditions(
    const std::vector<ProposedTaskAction>& actions, std::vector<std::optional<std::string>>& details);

}  // namespace orlix::tasks
