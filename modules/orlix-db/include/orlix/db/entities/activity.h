// The activity group: per-day statistics (`daily_stats`), streak counters (`user_streaks`) and scheduled
// or sent notifications (`notifications`). Only notifications are written through their record; statistics
// and streaks are only read. `owner_key` is each record's third field although the tables added it last.
// `activity_log` and `heartbeat_runs` have no record: nothing reads or writes them row by row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::db::activity {

// The kind of activity a streak row counts; user_streak::Model holds one of these per row.
enum class StreakType { TaskCompletion, Workout, NoteTaking };
// Pairs each enumerator with its text explicitly, not by position, so reordering the enumerators
// leaves the texts as they are. A new enumerator needs a pair of its own here.
inline constexpr auto kStreakTypeTexts = enum_table<StreakType>("StreakType",
                                                                {{StreakType::TaskCompletion, "task_completion"},
                                                                 {StreakType::Workout, "workout"},
                                                                 {StreakType::NoteTaking, "note_taking"}});
// The unnamed parameter only selects the overload by its type; its value is ignored. Standing in
// the enum's own namespace, the function is found by an unqualified call from elsewhere through
// argument-dependent lookup. The returned reference stays valid because the table has static
// storage.
constexpr const auto& enum_texts(StreakType) { return kStreakTypeTexts; }

enum class NotificationChannel { Push, Email, InApp };
// The text is not always the enumerator's name in lower case: InApp is written "in_app", with an
// underscore.
inline constexpr auto kNotificationChannelTexts = enum_table<NotificationChannel>(
    "NotificationChannel",
    {{NotificationChannel::Push, "push"}, {NotificationChannel::Email, "email"}, {NotificationChannel::InApp, "in_app"}});
constexpr const auto& enum_texts(NotificationChannel) { return kNotificationChannelTexts; }

// Enumerators rise from Low to Urgent, so comparing them compares urgency. The texts do not sort
// that way: alphabetically they run high, low, normal, urgent.
enum class NotificationPriority { Low, Normal, High, Urgent };
inline constexpr auto kNotificationPriorityTexts = enum_table<NotificationPriority>(
    "NotificationPriority", {{NotificationPriority::Low, "low"},
                             {NotificationPriority::Normal, "normal"},
                             {NotificationPriority::High, "high"},
                             {NotificationPriority::Urgent, "urgent"}});
constexpr const auto& enum_texts(NotificationPriority) { return kNotificationPriorityTexts; }

namespace daily_stats {

// One day's counters for one user. The counters start at 0, while the optional members start
// empty, which keeps "no value" apart from a real zero.
struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  time::Date date;
  std::int32_t tasks_created = 0;
  std::int32_t tasks_completed = 0;
  std::int32_t notes_created = 0;
  std::int32_t workouts_logged = 0;
  std::int32_t prs_achieved = 0;
  float total_volume = 0.0F;
  // Empty means no score is present, which differs from a score of 0.
  std::optional<std::int32_t> productivity_score;

  // Compares every member, id included, so two rows with equal statistics but different ids are
  // unequal. The float total_volume is compared exactly, without tolerance.
  friend bool operator==(const Model&, const Model&) = default;
};

// Ties each column name to the member that holds it, with `key` marking the identifying column. A
// member added to Model joins the equality comparison by itself, but reaches the mapping only
// through an entry here.
inline constexpr Mapping kMapping{
    "daily_stats",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("owner_key", &Model::owner_key),
    field("date", &Model::date),
    field("tasks_created", &Model::tasks_created),
    field("tasks_completed", &Model::tasks_completed),
    field("notes_created", &Model::notes_created),
    field("workouts_logged", &Model::workouts_logged),
    field("prs_achieved", &Model::prs_achieved),
    field("total_volume", &Model::total_volume),
    field("productivity_score", &Model::productivity_score),
};

}  // namespace daily_stats

namespace user_streak {

struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  // Starts as a valid kind, so a Model whose streak type was never assigned looks like a task
  // completion streak.
  StreakType streak_type = StreakType::TaskCompletion;
  std::int32_t current_streak = 0;
  std::int32_t longest_streak = 0;
  std::optional<time::Date> last_activity_date;
  time::Timestamp updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

// Model here is the one of this namespace; each record repeats the names Model and kMapping in a
// namespace of its own.
inline constexpr Mapping kMapping{
    "user_streaks",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("owner_key", &Model::owner_key),
    field("streak_type", &Model::streak_type),
    field("current_streak", &Model::current_streak),
    field("longest_streak", &Model::longest_streak),
    field("last_activity_date", &Model::last_activity_date),
    field("updated_at", &Model::updated_at),
};

}  // namespace user_streak

namespace notification {

// A notification with its content, its delivery settings and three optional times. A new one
// starts as a normal-priority push with no body, data or times.
struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  std::string type;  // free text, e.g. a task reminder
  std::string title;
  std::optional<std::string> body;
  // A JSON object kept as text; a task reminder's is {"task_id":N}, which the activity repository matches
  // as text to find a task's pending reminders.
  std::optional<std::string> data;
  NotificationPriority priority = NotificationPriority::Normal;
  NotificationChannel channel = NotificationChannel::Push;
  // This and the next two times are independent optionals: the type enforces no order among them,
  // so a read time can be present without a sent time.
  std::optional<time::Timestamp> scheduled_at;
  std::optional<time::Timestamp> sent_at;
  std::optional<time::Timestamp> read_at;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

// Since notifications are written through this record, a wrong column name here affects writes as
// well as reads.
inline constexpr Mapping kMapping{
    "notifications",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("owner_key", &Model::owner_key),
    field("type", &Model::type),
    field("title", &Model::title),
    field("body", &Model::body),
    field("data", &Model::data),
    field("priority", &Model::priority),
    field("channel", &Model::channel),
    field("scheduled_at", &Model::scheduled_at),
    field("sent_at", &Model::sent_at),
    field("read_at", &Model::read_at),
    field("created_at", &Model::created_at),
};

}  // namespace notification
}  // namespace orlix::db::activity
