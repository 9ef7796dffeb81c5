// The `tasks` table: one actionable item of the user (a to-do, a message to send or a reminder), as the
// task module maps it. Rows are never removed: `deleted_at` marks a deleted task. `note_id`, `project_id`
// and `contact_id` are plain ids that callers validate where they need to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::tasks {

// The longest title a task may have, in characters: every device's sync decoder refuses a longer one, so a
// task holding it could never be sent.
inline constexpr std::size_t kMaxTaskTitleChars = 10000;

enum class TaskStatus { Pending, InProgress, Done, Cancelled };
inline constexpr auto kTaskStatusTexts = db::enum_table<TaskStatus>("TaskStatus",
                                                                    {{TaskStatus::Pending, "pending"},
                                                                     {TaskStatus::InProgress, "in_progress"},
                                                                     {TaskStatus::Done, "done"},
                                                                     {TaskStatus::Cancelled, "cancelled"}});
constexpr const auto& enum_texts(TaskStatus) { return kTaskStatusTexts; }

// Whether a task in status `from` may be moved to `to`. A status never moves to itself; a done task can be
// reopened (pending, in progress) but not cancelled; a cancelled task can only go back to pending.
constexpr bool can_transition_to(TaskStatus from, TaskStatus to) {
  switch (from) {
    case TaskStatus::Pending: return to != TaskStatus::Pending;
    case TaskStatus::InProgress: return to != TaskStatus::InProgress;
    case TaskStatus::Done: return to == TaskStatus::Pending || to == TaskStatus::InProgress;
    case TaskStatus::Cancelled: return to == TaskStatus::Pending;
  }
  return false;
}

// Declared from the highest priority to the lowest.
enum class TaskPriority { High, Medium, Low };
inline constexpr auto kTaskPriorityTexts = db::enum_table<TaskPriority>(
    "TaskPriority", {{TaskPriority::High, "high"}, {TaskPriority::Medium, "medium"}, {TaskPriority::Low, "low"}});
constexpr const auto& enum_texts(TaskPriority) { return kTaskPriorityTexts; }

enum class TaskActionType { Task, SendEmail, SendSms, Reminder };
inline constexpr auto kTaskActionTypeTexts = db::enum_table<TaskActionType>(
    "TaskActionType", {{TaskActionType::Task, "task"},
                       {TaskActionType::SendEmail, "send_email"},
                       {TaskActionType::SendSms, "send_sms"},
                       {TaskActionType::Reminder, "reminder"}});
constexpr const auto& enum_texts(TaskActionType) { return kTaskActionTypeTexts; }

// Review state of a task extracted from a note.
enum class TaskReviewStatus { Auto, Pending, Approved, Rejected };
inline constexpr auto kTaskReviewStatusTexts = db::enum_table<TaskReviewStatus>(
    "TaskReviewStatus", {{TaskReviewStatus::Auto, "auto"},
                         {TaskReviewStatus::Pending, "pending"},
                         {TaskReviewStatus::Approved, "approved"},
                         {TaskReviewStatus::Rejected, "rejected"}});
constexpr const auto& enum_texts(TaskReviewStatus) { return kTaskReviewStatusTexts; }

namespace task {

struct Model {
  std::int64_t id = 0;
  std::optional<std::int64_t> note_id;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  std::string title;
  std::optional<std::string> description;
  TaskStatus status = TaskStatus::Pending;
  TaskPriority priority = TaskPriority::Medium;
  std::optional<std::string> assignee;
  std::optional<time::Date> due_date;      // "YYYY-MM-DD", so due dates compare in calendar order as text
  std::optional<time::TimeOfDay> due_time;  // "HH:MM:SS"
  std::optional<std::string> next_action;
  TaskReviewStatus review_status = TaskReviewStatus::Auto;
  TaskActionType action_type = TaskActionType::Task;
  std::optional<std::string> action_payload;  // stored as the caller gives it
  std::optional<time::Timestamp> scheduled_at;
  std::optional<std::string> source_text;
  std::optional<float> confidence;
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;
  std::optional<time::Timestamp> completed_at;
  std::optional<time::Timestamp> deleted_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr db::Mapping kMapping{
    "tasks",
    db::key("id", &Model::id),
    db::field("note_id", &Model::note_id),
    db::field("project_id", &Model::project_id),
    db::field("contact_id", &Model::contact_id),
    db::field("user_id", &Model::user_id),
    db::field("owner_key", &Model::owner_key),
    db::field("title", &Model::title),
    db::field("description", &Model::description),
    db::field("status", &Model::status),
    db::field("priority", &Model::priority),
    db::field("assignee", &Model::assignee),
    db::field("due_date", &Model::due_date),
    db::field("due_time", &Model::due_time),
    db::field("next_action", &Model::next_action),
    db::field("review_status", &Model::review_status),
    db::field("action_type", &Model::action_type),
    db::field("action_payload", &Model::action_payload),
    db::field("scheduled_at", &Model::scheduled_at),
    db::field("source_text", &Model::source_text),
    db::field("confidence", &Model::confidence),
    db::field("created_at", &Model::created_at),
    db::field("updated_at", &Model::updated_at),
    db::field("completed_at", &Model::completed_at),
    db::field("deleted_at", &Model::deleted_at),
};

}  // namespace task
}  // namespace orlix::tasks
