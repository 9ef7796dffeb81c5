/*
 * Guards the links a task may hold and keeps its reminder notification matched to the stored row.
 * The two checks look an id up within the owner's records and let an absent id through. The sync
 * always deletes first and then inserts at most one notification, whose text and priority come
 * from the task. No transaction is opened here, so keeping the delete and the insert together is
 * up to the caller.
 */
#include "tasks/task_references.h"

#include <string>

#include "orlix/db/repository/activity.h"
#include "orlix/db/repository/contacts.h"
#include "orlix/db/repository/projects.h"

namespace orlix::tasks {
namespace {

// "Due 2025-03-10" or "Due 2025-03-10 18:00:00" for a dated task, else none.
std::optional<std::string> due_text(const task::Model& task) {
  if (!task.due_date) return std::nullopt;
  std::string text = "Due " + time::format_date(*task.due_date);
  if (task.due_time) text += " " + time::format_time(*task.due_time);
  return text;
}

// The first one set wins: next action, then description, then the due date. A task with a
// description and a due date shows only the description, and one with none of the three gets no
// body.
std::optional<std::string> reminder_body(const task::Model& task) {
  if (task.next_action) return task.next_action;
  if (task.description) return task.description;
  return due_text(task);
}

// The task priorities run from the highest down, the notification priorities from the lowest up.
db::activity::NotificationPriority reminder_priority(TaskPriority priority) {
  // Mapped by name, because the two scales run in opposite directions and a numeric cast would
  // turn high into low.
  switch (priority) {
    case TaskPriority::High: return db::activity::NotificationPriority::High;
    case TaskPriority::Medium: return db::activity::NotificationPriority::Normal;
    case TaskPriority::Low: return db::activity::NotificationPriority::Low;
  }
  return db::activity::NotificationPriority::Normal;
}

// All three conditions must hold. The scheduled time is only tested for presence, so a time
// already past still qualifies.
bool wants_reminder(const task::Model& task) {
  const bool open = task.status == TaskStatus::Pending || task.status == TaskStatus::InProgress;
  return task.action_type == TaskActionType::Reminder && task.scheduled_at.has_value() && open;
}

}  // namespace

TaskRoomResult<std::monostate> ensure_project_exists(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                                     std::optional<std::int64_t> project_id) {
  if (!project_id) return std::monostate{};
  auto found = db::ProjectRepository().get_by_id(conn, user_id, owner_key, *project_id);
  // A failed lookup and a lookup that found nothing are kept apart: the first keeps the database
  // layer's error, the second is reported as NotFound.
  if (!found) return store_failure(found.error());
  if (!*found) return TaskFailure(TaskFailureKind::NotFound, "Project not found");
  return std::monostate{};
}

TaskRoomResult<std::monostate> ensure_contact_exists(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                                                     std::optional<std::int64_t> contact_id) {
  if (!contact_id) return std::monostate{};
  auto found = db::ContactRepository().get_by_id(conn, user_id, owner_key, *contact_id);
  if (!found) return store_failure(found.error());
  if (!*found) return TaskFailure(TaskFailureKind::NotFound, "Contact not found");
  return std::monostate{};
}

TaskRoomResult<std::monostate> sync_task_reminder(db::Connection& conn, std::string_view owner_key, const task::Model& task,
                                                  std::int64_t user_id, const time::Clock& clock) {
  const db::ActivityRepository activity(clock);
  // Deleting before inserting avoids duplicates: moving a reminder from 09:00 to 10:00 leaves only
  // the 10:00 one unsent.
  if (auto deleted = activity.delete_task_reminders(conn, user_id, owner_key, task.id); !deleted) {
    return store_failure(deleted.error());
  }
  // Must stay below the delete, so that a task which stops qualifying, say by losing its scheduled
  // time, also loses its old reminder.
  if (!wants_reminder(task)) return std::monostate{};
  const db::NewNotification reminder{
      .type = std::string(db::activity::kTaskReminderType),
      .title = "Reminder: " + task.title,
      .body = reminder_body(task),
      .data = db::activity::task_reminder_data(task.id),
      .scheduled_at = task.scheduled_at,
      .priority = reminder_priority(task.priority),
  };
  if (auto created = activity.create_notification(conn, user_id, owner_key, reminder); !created) {
    return store_failure(created.error());
  }
  return std::monostate{};
}

}  // namespace orlix::tasks
