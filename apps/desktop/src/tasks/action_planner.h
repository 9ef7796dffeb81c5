// The planner of a spoken or typed change request: the plan of task and workout-set actions the user confirms
// before anything is written. A request to delete every open task is planned locally; any other goes to the
// backend's planner with the account's candidates, and each proposal is held to what the request permits.
// The plan is registered for apply_task_actions; nothing is written to the database.
//   auto plan = plan_task_actions(state, "mark the call Ana task as done", stop);   // plan->plan_id, ->actions
// Texts are French when the request reads as French. Blocks on the database and the backend: call from the
// blocking pool.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "cloud/cloud_error.h"
#include "orlix/tasks/proposed_task_action.h"
#include "orlix/tasks/task.h"
#include "records/action_plan_replies.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

inline constexpr std::string_view kPlanAccountChanged = "The signed-in account changed. Prepare the action plan again.";

// Fails as Refused with the request checks ("Describe the change you want to make.", "The action request is
// too long.", more open tasks than one plan deletes) and the registry's texts, as SignInRequired, as Store with
// a database text, as AccountChanged with the text above, or as Service with the backend's failure as
// action_planning_error words it; answers without a plan when there is nothing to plan.
TaskRoomResult<records::ActionPlanResponse> plan_task_actions(const app::AppState& state, std::string_view request,
                                                              std::stop_token stop);

// The deletion of one open task as part of deleting them all.
ProposedTaskAction bulk_delete_action(const task::Model& task, bool french);

// What the user reads when the backend could not plan.
std::string action_planning_error(const cloud::CloudError& error, bool french);

}  // namespace orlix::tasks
