// One change to the user's tasks or workouts proposed by the backend's task action planner, as it arrives in
// the `actions` of an Ask reply's action plan. Only `kind` and `reason` are always given; which of the other
// members matter depends on the kind, and applying the action belongs to the planner. Ids are not checked here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::tasks {

struct CloudProposedAction {
  std::string kind;
  std::string reason;  // shown to the user beside the proposal
  std::optional<std::int64_t> task_id;
  std::optional<std::string> title;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> set_id;  // a workout set
  std::optional<std::string> due_date;
  std::optional<std::int64_t> reps;
  std::optional<std::string> status;
  std::optional<double> weight_kg;
  std::optional<std::string> priority;
};

}  // namespace orlix::tasks

namespace orlix::json {

template <>
struct Record<tasks::CloudProposedAction> {
  using T = tasks::CloudProposedAction;
  static constexpr std::string_view name = "CloudProposedAction";
  static constexpr auto fields = std::tuple{
      required("kind", &T::kind),
      required("reason", &T::reason),
      optional("task_id", &T::task_id),
      optional("title", &T::title),
      optional("project_id", &T::project_id),
      optional("set_id", &T::set_id),
      optional("due_date", &T::due_date),
      optional("reps", &T::reps),
      optional("status", &T::status),
      optional("weight_kg", &T::weight_kg),
      optional("priority", &T::priority),
  };
};

}  // namespace orlix::json
