// The argument records of the task commands: `input` of create_task and update_task (snake_case keys) and
// `filters` of list_tasks (camelCase keys). Read from an object (keys exact, unknown keys skipped) or from an
// array of all the fields in declared order. Text fields take a string or null and integer fields a signed
// 64-bit integer or null; anything else refuses the argument. The enumeration, date and instant fields are
// read leniently: a text that does not parse counts as absent, as a missing or null field does, so an update
// never clears a field.
//   Outcome<CreateTaskInput> input = require_arg<CreateTaskInput>(call, "input");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/json/record.h"
#include "orlix/tasks/task.h"
#include "records/parsed_text.h"
#include "records/task_parsers.h"

namespace orlix::records {

// A new task; it cannot be given a status or a due time here.
struct CreateTaskInput {
  std::string title;
  std::optional<std::string> description;
  std::optional<tasks::TaskPriority> priority;
  std::optional<std::string> assignee;
  std::optional<time::Date> due_date;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> next_action;
  std::optional<tasks::TaskReviewStatus> review_status;
  std::optional<tasks::TaskActionType> action_type;
  std::optional<std::string> action_payload;  // kept as text
  std::optional<time::Timestamp> scheduled_at;
};

// Changes to a task: each field with a usable value replaces that field.
struct UpdateTaskInput {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<tasks::TaskStatus> status;
  std::optional<tasks::TaskPriority> priority;
  std::optional<std::string> assignee;
  std::optional<time::Date> due_date;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> next_action;
  std::optional<tasks::TaskReviewStatus> review_status;
  std::optional<tasks::TaskActionType> action_type;
  std::optional<std::string> action_payload;
  std::optional<time::Timestamp> scheduled_at;
};

// The filter of the task list: each present field narrows it (`assignee` exactly, due dates inclusive).
struct TaskFilterInput {
  std::optional<tasks::TaskStatus> status;
  std::optional<tasks::TaskPriority> priority;
  std::optional<std::string> assignee;
  std::optional<std::int64_t> project_id;
  std::optional<time::Date> due_before;
  std::optional<time::Date> due_after;
};

// How the lenient fields are read, and written back: enumerations as their stored texts.
namespace task_fields {
using Status = ParsedText<&tasks::parse_status, &db::enum_text<tasks::TaskStatus>>;
using Priority = ParsedText<&tasks::parse_priority, &db::enum_text<tasks::TaskPriority>>;
using ActionType = ParsedText<&tasks::parse_action_type, &db::enum_text<tasks::TaskActionType>>;
using ReviewStatus = ParsedText<&tasks::parse_review_status, &db::enum_text<tasks::TaskReviewStatus>>;
using Date = ParsedText<&date_or_absent, &time::format_date>;
using Instant = ParsedText<&instant_or_absent, &utc_instant_text>;
}  // namespace task_fields

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::CreateTaskInput> {
  using T = records::CreateTaskInput;
  static constexpr std::string_view name = "CreateTaskInput";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      optional("description", &T::description),
      optional("priority", &T::priority).read_with<records::task_fields::Priority>(),
      optional("assignee", &T::assignee),
      optional("due_date", &T::due_date).read_with<records::task_fields::Date>(),
      optional("project_id", &T::project_id),
      optional("contact_id", &T::contact_id),
      optional("next_action", &T::next_action),
      optional("review_status", &T::review_status).read_with<records::task_fields::ReviewStatus>(),
      optional("action_type", &T::action_type).read_with<records::task_fields::ActionType>(),
      optional("action_payload", &T::action_payload),
      optional("scheduled_at", &T::scheduled_at).read_with<records::task_fields::Instant>(),
  };
};

template <>
struct Record<records::UpdateTaskInput> {
  using T = records::UpdateTaskInput;
  static constexpr std::string_view name = "UpdateTaskInput";
  static constexpr auto fields = std::tuple{
      optional("title", &T::title),
      optional("description", &T::description),
      optional("status", &T::status).read_with<records::task_fields::Status>(),
      optional("priority", &T::priority).read_with<records::task_fields::Priority>(),
      optional("assignee", &T::assignee),
      optional("due_date", &T::due_date).read_with<records::task_fields::Date>(),
      optional("project_id", &T::project_id),
      optional("contact_id", &T::contact_id),
      optional("next_action", &T::next_action),
      optional("review_status", &T::review_status).read_with<records::task_fields::ReviewStatus>(),
      optional("action_type", &T::action_type).read_with<records::task_fields::ActionType>(),
      optional("action_payload", &T::action_payload),
      optional("scheduled_at", &T::scheduled_at).read_with<records::task_fields::Instant>(),
  };
};

template <>
struct Record<records::TaskFilterInput> {
  using T = records::TaskFilterInput;
  static constexpr std::string_view name = "TaskFilterInput";
  static constexpr auto fields = std::tuple{
      optional("status", &T::status).read_with<records::task_fields::Status>(),
      optional("priority", &T::priority).read_with<records::task_fields::Priority>(),
      optional("assignee", &T::assignee),
      optional("projectId", &T::project_id),
      optional("dueBefore", &T::due_before).read_with<records::task_fields::Date>(),
      optional("dueAfter", &T::due_after).read_with<records::task_fields::Date>(),
  };
};

}  // namespace orlix::json
