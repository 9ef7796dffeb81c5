// A task as the front end receives it: 18 snake_case keys in a fixed order, every absent value written as
// null (never left out), a confidence that is not finite as null. The enumerations are their variant names in
// lower case ("inprogress", "sendemail"), not the stored texts; the due date is "YYYY-MM-DD", the due time
// "HH:MM:SS" with 3, 6 or 9 fraction digits only when needed, and the instants RFC 3339 in UTC ending in
// "+00:00".
//   std::string body = commands::task_list_ipc_body({commands::task_response(row)});
// The row's note id, user id, owner key, source text, update and deletion times are not part of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/ascii_case.h"
#include "orlix/json/record.h"
#include "orlix/tasks/service/task_service.h"
#include "orlix/tasks/task.h"
#include "orlix/tasks/task_variant_names.h"

namespace orlix::records {

struct TaskResponse {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> description;
  std::string status;
  std::string priority;
  std::optional<std::string> assignee;
  std::optional<std::string> due_date;
  std::optional<std::string> due_time;
  std::optional<float> confidence;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> next_action;
  std::string review_status;
  std::string action_type;
  std::optional<std::string> action_payload;  // the stored text as it is, not read as JSON
  std::optional<std::string> scheduled_at;
  std::string created_at;
  std::optional<std::string> completed_at;
};

TaskResponse task_response(tasks::task::Model row);

// The reply text of a task enumeration value, as the replies and the task CSV write it: its variant name in
// lower case ("InProgress" -> "inprogress").
template <class E>
std::string task_reply_text(E value) {
  return text::to_ascii_lowercase(tasks::variant_name(value));
}

// The reply body of a command answering with several tasks: a JSON array of them in order ("[]" when empty).
std::string task_list_ipc_body(const std::vector<TaskResponse>& tasks);

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::TaskResponse> {
  using T = records::TaskResponse;
  static constexpr std::string_view name = "TaskResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("title", &T::title),
      optional("description", &T::description),
      required("status", &T::status),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
      optional("due_date", &T::due_date),
      optional("due_time", &T::due_time),
      optional("confidence", &T::confidence),
      optional("project_id", &T::project_id),
      optional("contact_id", &T::contact_id),
      optional("next_action", &T::next_action),
      required("review_status", &T::review_status),
      required("action_type", &T::action_type),
      optional("action_payload", &T::action_payload),
      optional("scheduled_at", &T::scheduled_at),
      required("created_at", &T::created_at),
      optional("completed_at", &T::completed_at),
  };
};

// The reply of get_task_stats: the five counts in this order.
template <>
struct Record<tasks::TaskStats> {
  using T = tasks::TaskStats;
  static constexpr std::string_view name = "TaskStats";
  static constexpr auto fields = std::tuple{
      required("pending", &T::pending),     required("in_progress", &T::in_progress),
      required("done", &T::done),           required("cancelled", &T::cancelled),
      required("overdue", &T::overdue),
  };
};

}  // namespace orlix::json
