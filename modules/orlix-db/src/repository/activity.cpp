/*
 * Stores and reads the daily statistics, notifications and streaks of a user. Each query filters
 * on both user_id and owner_key, and rows become models through the kMapping of their type. A
 * notification is pending while its sent_at is NULL: creation leaves it so, mark_notification_sent
 * ends it, and the due list, the pending lookup and the reminder deletion consider only such rows.
 * Reminders are tied to their task only through the text in data, so whoever creates one has to
 * use task_reminder_data for the deletion to find it.
 */
#include "orlix/db/repository/activity.h"

#include <fmt/format.h>

#include "repository/sql.h"

namespace orlix::db {
namespace activity {

// Doubled braces are fmt's escape for literal ones, so id 42 gives {"task_id":42}. Deletion
// compares this text exactly, so a change in spacing or key name would leave reminders already
// stored unmatched.
std::string task_reminder_data(std::int64_t task_id) { return fmt::format(R"({{"task_id":{}}})", task_id); }

}  // namespace activity

namespace {

// Both ends of the range are included, so passing the same date twice selects just that day.
constexpr std::string_view kListDailyStats =
    "SELECT * FROM daily_stats WHERE user_id = ? AND owner_key = ? AND date >= ? AND date <= ? ORDER BY date";
// The id is checked together with user and owner, so the id of another user's notification finds
// nothing.
constexpr std::string_view kGetNotification =
    "SELECT * FROM notifications WHERE id = ? AND user_id = ? AND owner_key = ? LIMIT 1";
// Whether a pending row is due is decided on its decoded time, not in SQL: a time stored in another accepted
// form ("YYYY-MM-DD HH:MM:SS", Unix seconds, a Julian day) does not compare with ours as text.
constexpr std::string_view kListPendingNotifications =
    "SELECT * FROM notifications WHERE user_id = ? AND owner_key = ? AND sent_at IS NULL ORDER BY created_at";
// The creation range is half open: a row created exactly at the upper bound belongs to the next
// range, so adjoining ranges never share a row. The oldest match wins.
constexpr std::string_view kFindPendingNotification =
    "SELECT * FROM notifications WHERE user_id = ? AND owner_key = ? AND type = ? AND sent_at IS NULL"
    " AND created_at >= ? AND created_at < ? ORDER BY created_at LIMIT 1";
// There is no ORDER BY, so callers cannot rely on the order of the streaks.
constexpr std::string_view kListStreaks = "SELECT * FROM user_streaks WHERE user_id = ? AND owner_key = ?";
// The IN list is left open on purpose; delete_task_reminders_on adds one placeholder per task and
// the closing parenthesis.
constexpr std::string_view kDeletePendingReminders =
    "DELETE FROM notifications WHERE user_id = ? AND owner_key = ? AND type = ? AND sent_at IS NULL AND data IN (";

}  // namespace

Result<std::vector<activity::daily_stats::Model>> ActivityRepository::list_daily_stats(
    Connection& conn, std::int64_t user_id, std::string_view owner_key, time::Date first, time::Date last) const {
  auto rows = detail::query_all(conn, kListDailyStats,
                                {user_id, std::string(owner_key), encode_field(first), encode_field(last)});
  if (!rows) return std::move(rows).error();
  std::vector<activity::daily_stats::Model> stats;
  stats.reserve(rows->size());
  for (const Row& row : *rows) {
    auto day = activity::daily_stats::kMapping.read(row);
    // A single row that cannot be read fails the whole call; no partial list is returned. The
    // other list methods here do the same.
    if (!day) return std::move(day).error();
    stats.push_back(std::move(*day));
  }
  return stats;
}

Result<activity::notification::Model> ActivityRepository::create_notification(
    Connection& conn, std::int64_t user_id, std::string_view owner_key, const NewNotification& notification) const {
  ChangeSet changes = activity::notification::kMapping.new_change_set();
  changes.set("user_id", user_id);
  changes.set("owner_key", owner_key);
  changes.set("type", notification.type);
  changes.set("title", notification.title);
  changes.set("body", notification.body);
  changes.set("data", notification.data);
  changes.set("priority", notification.priority);
  // The channel is fixed to Push and is not part of what the caller passes in.
  changes.set("channel", activity::NotificationChannel::Push);
  changes.set("scheduled_at", notification.scheduled_at);
  // An explicit NULL in sent_at is what makes the new notification pending for the queries above.
  changes.set_value("sent_at", SqlValue());
  changes.set_value("read_at", SqlValue());
  changes.set("created_at", clock_->now());
  return activity::notification::kMapping.insert(conn, changes);
}

Status ActivityRepository::mark_notification_sent(Connection& conn, std::int64_t notification_id, std::int64_t user_id,
                                                  std::string_view owner_key) const {
  auto row = detail::query_first(conn, kGetNotification, {notification_id, user_id, std::string(owner_key)});
  if (!row) return std::move(row).error();
  // A notification that is gone or belongs to someone else counts as success, so the caller need
  // not check for it first.
  if (!*row) return ok();
  auto stored = activity::notification::kMapping.read(**row);
  if (!stored) return std::move(stored).error();
  // The change set starts from the stored row, which supplies the key, and only sent_at is set on
  // top. A row that was already sent is not skipped, so a second call replaces the time.
  ChangeSet changes = activity::notification::kMapping.change_set_of(*stored);
  changes.set("sent_at", clock_->now());
  auto updated = activity::notification::kMapping.update(conn, changes);
  if (!updated) return std::move(updated).error();
  return ok();
}

Result<std::vector<activity::notification::Model>> ActivityRepository::list_due_notifications(
    Connection& conn, std::int64_t user_id, std::string_view owner_key, time::Timestamp now) const {
  auto rows = detail::query_all(conn, kListPendingNotifications, {user_id, std::string(owner_key)});
  if (!rows) return std::move(rows).error();
  std::vector<activity::notification::Model> due;
  for (const Row& row : *rows) {
    auto notification = activity::notification::kMapping.read(row);
    if (!notification) return std::move(notification).error();
    // A notification without a scheduled time is due at once, and one scheduled exactly for now is
    // due as well: at 10:00 an entry for 10:00 is kept and one for 10:01 is passed over. The
    // result keeps the creation order of the query, not the order of scheduled times.
    if (notification->scheduled_at && *notification->scheduled_at > now) continue;
    due.push_back(std::move(*notification));
  }
  return due;
}

Result<std::optional<activity::notification::Model>> ActivityRepository::find_pending_notification(
    Connection& conn, std::int64_t user_id, std::string_view owner_key, std::string_view type,
    time::Timestamp created_from, time::Timestamp created_before) const {
  auto row = detail::query_first(conn, kFindPendingNotification,
                                 {user_id, std::string(owner_key), std::string(type), encode_field(created_from),
                                  encode_field(created_before)});
  if (!row) return std::move(row).error();
  // Finding nothing is a success with an empty optional; errors are kept for failed queries and
  // unreadable rows.
  if (!*row) return std::optional<activity::notification::Model>();
  auto notification = activity::notification::kMapping.read(**row);
  if (!notification) return std::move(notification).error();
  return std::optional<activity::notification::Model>(std::move(*notification));
}

Result<std::vector<activity::user_streak::Model>> ActivityRepository::list_streaks(Connection& conn,
                                                                                   std::int64_t user_id,
                                                                                   std::string_view owner_key) const {
  auto rows = detail::query_all(conn, kListStreaks, {user_id, std::string(owner_key)});
  if (!rows) return std::move(rows).error();
  std::vector<activity::user_streak::Model> streaks;
  streaks.reserve(rows->size());
  for (const Row& row : *rows) {
    auto streak = activity::user_streak::kMapping.read(row);
    if (!streak) return std::move(streak).error();
    streaks.push_back(std::move(*streak));
  }
  return streaks;
}

Result<std::uint64_t> ActivityRepository::delete_task_reminders(Connection& conn, std::int64_t user_id,
                                                                std::string_view owner_key,
                                                                std::int64_t task_id) const {
  // The single id is passed as a span of length 1 over the parameter, which lives until the call
  // returns.
  return delete_task_reminders_on(conn, user_id, owner_key, {&task_id, 1});
}

Result<std::uint64_t> ActivityRepository::delete_task_reminders_on(Connection& conn, std::int64_t user_id,
                                                                   std::string_view owner_key,
                                                                   std::span<const std::int64_t> task_ids) const {
  // Without ids there is nothing to match, so no statement is run.
  if (task_ids.empty()) return std::uint64_t{0};
  std::string sql(kDeletePendingReminders);
  std::vector<SqlValue> params{user_id, std::string(owner_key), std::string(activity::kTaskReminderType)};
  for (std::int64_t task_id : task_ids) {
    // Three fixed parameters come first, so a size of 3 marks the first id, which takes no comma.
    // For tasks 5 and 9 the list becomes (?, ?) and five values are bound. The placeholder has to
    // be added before the value, because the test looks at the size.
    sql += params.size() == 3 ? "?" : ", ?";
    params.emplace_back(activity::task_reminder_data(task_id));
  }
  sql += ")";
  auto deleted = detail::execute(conn, sql, params);
  if (!deleted) return std::move(deleted).error();
  return static_cast<std::uint64_t>(*deleted);
}

}  // namespace orlix::db
