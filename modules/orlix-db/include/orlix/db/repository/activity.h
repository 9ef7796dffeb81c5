// Per-day statistics (`daily_stats`) and scheduled notifications (`notifications`) of one user id and owner
// key: inserts write both, and every read, update and delete filters on both, so rows of another user or
// account are never touched.
//   ActivityRepository activity;
//   auto reminder = activity.create_notification(conn, user_id, owner_key,
//       {.type = "task_reminder", .title = "Call Ada", .data = activity::task_reminder_data(42)});
//   activity.delete_task_reminders(conn, user_id, owner_key, 42);   // the pending ones only
// Holds no state but its clock; every operation is one statement, or one read and one update, on the
// connection given (delete_task_reminders_on also inside the caller's transaction). Failures are the
// database variant of error::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/activity.h"

namespace orlix::db {

namespace activity {

// The `type` of a task's reminder notification.
inline constexpr std::string_view kTaskReminderType = "task_reminder";

// The `data` text of a task's reminder, {"task_id":42}: compact, no spaces. Reminders are found by comparing
// this whole text, so every reminder must be written with it.
std::string task_reminder_data(std::int64_t task_id);

}  // namespace activity

// A notification to create; absent optional values are stored as NULL.
struct NewNotification {
  std::string type;
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> data;
  std::optional<time::Timestamp> scheduled_at;
  activity::NotificationPriority priority = activity::NotificationPriority::Normal;
};

class ActivityRepository {
 public:
  explicit ActivityRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // The rows dated from `first` to `last`, both included, oldest first.
  Result<std::vector<activity::daily_stats::Model>> list_daily_stats(Connection& conn, std::int64_t user_id,
                                                                     std::string_view owner_key, time::Date first,
                                                                     time::Date last) const;

  // Inserts the notification on the push channel, not sent or read, `created_at` = now; returns it.
  Result<activity::notification::Model> create_notification(Connection& conn, std::int64_t user_id,
                                                            std::string_view owner_key,
                                                            const NewNotification& notification) const;

  // Sets `sent_at` = now on the notification (again when already sent). A notification that is absent or
  // belongs to another user or owner is left alone, and that is not an error.
  Status mark_notification_sent(Connection& conn, std::int64_t notification_id, std::int64_t user_id,
                                std::string_view owner_key) const;

  // The notifications not sent yet whose time has come (no scheduled time, or one not later than `now`), oldest
  // `created_at` first, all of them.
  Result<std::vector<activity::notification::Model>> list_due_notifications(Connection& conn, std::int64_t user_id,
                                                                            std::string_view owner_key,
                                                                            time::Timestamp now) const;

  // The oldest notification of `type` not sent yet that was created in [`created_from`, `created_before`).
  Result<std::optional<activity::notification::Model>> find_pending_notification(
      Connection& conn, std::int64_t user_id, std::string_view owner_key, std::string_view type,
      time::Timestamp created_from, time::Timestamp created_before) const;

  // The streak rows of the user and owner, in the order the database returns them.
  Result<std::vector<activity::user_streak::Model>> list_streaks(Connection& conn, std::int64_t user_id,
                                                                 std::string_view owner_key) const;

  // Deletes the task's pending (not sent) reminders; returns how many.
  Result<std::uint64_t> delete_task_reminders(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                              std::int64_t task_id) const;
  // The same for several tasks in one statement; 0 without a statement for an empty list. Runs on `conn` as
  // it is, so a caller's open transaction covers it.
  Result<std::uint64_t> delete_task_reminders_on(Connection& conn, std::int64_t user_id, std::string_view owner_key,
                                                 std::span<const std::int64_t> task_ids) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
