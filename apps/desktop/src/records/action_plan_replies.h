// The replies of the action plan commands: the prepared plan that propose_task_actions returns for the user to
// confirm, and one result per selected action from apply_task_actions. camelCase keys in the declared order;
// absent values as null.
//   std::string body = json::to_text(ActionPlanResponse{.summary = "Specify the action ...", ...});
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"
#include "orlix/tasks/proposed_task_action.h"

namespace orlix::records {

struct ActionPlanResponse {
  std::optional<std::string> plan_id;  // absent when no action was accepted
  std::string summary;
  std::vector<tasks::ProposedTaskAction> actions;
  std::vector<std::string> rejected;
};

struct ActionApplyResult {
  std::string action_id;
  std::string kind;
  std::string target_label;
  bool ok = false;
  std::optional<std::string> detail;  // why it was not applied
};

}  // namespace orlix::records

namespace orlix::json {

// The front end's view of a prepared action: everything but the fingerprint and the task row.
template <>
struct Record<tasks::ProposedTaskAction> {
  using T = tasks::ProposedTaskAction;
  static constexpr std::string_view name = "ProposedTaskAction";
  static constexpr auto fields = std::tuple{
      required("actionId", &T::action_id),   required("kind", &T::kind),
      optional("taskId", &T::task_id),       optional("setId", &T::set_id),
      optional("title", &T::title),          optional("status", &T::status),
      optional("priority", &T::priority),    optional("dueDate", &T::due_date),
      optional("projectId", &T::project_id), optional("weightKg", &T::weight_kg),
      optional("reps", &T::reps),            required("reason", &T::reason),
      required("targetLabel", &T::target_label),
  };
};

template <>
struct Record<records::ActionPlanResponse> {
  using T = records::ActionPlanResponse;
  static constexpr std::string_view name = "ActionPlanResponse";
  static constexpr auto fields = std::tuple{optional("planId", &T::plan_id), required("summary", &T::summary),
                                            required("actions", &T::actions), required("rejected", &T::rejected)};
};

template <>
struct Record<records::ActionApplyResult> {
  using T = records::ActionApplyResult;
  static constexpr std::string_view name = "ActionApplyResult";
  static constexpr auto fields =
      std::tuple{required("actionId", &T::action_id), required("kind", &T::kind),
                 required("targetLabel", &T::target_label), required("ok", &T::ok), optional("detail", &T::detail)};
};

}  // namespace orlix::json
