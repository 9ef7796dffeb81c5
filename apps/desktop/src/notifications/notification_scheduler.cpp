#include "notifications/notification_scheduler.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "app/background_tasks.h"
#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "records/notification_settings.h"
#include "notifications/notification_schedule.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/activity.h"
#include "orlix/db/repository/settings.h"
#include "orlix/json/convert.h"
#include "orlix/sync/digest.h"

namespace orlix::notifications {
namespace {

using records::NotificationSettings;

// What a tick works for, read once at its start.
struct TickContext {
  std::int64_t user_id = 0;
  std::string owner_key;
  std::uint64_t generation = 0;
};

enum class ShowOutcome { Shown, AccountChanged };

records::NotificationSettings read_settings(db::Connection& conn, const time::Clock& clock) {
  auto stored = db::SettingsRepository(clock).get(conn, records::kNotificationSettingsKey);
  if (!stored || !*stored) return {};
  auto parsed = json::from_text<records::NotificationSettings>(**stored);
  return parsed ? *parsed : records::NotificationSettings{};
}

bool kind_switched_on(std::string_view type, const records::NotificationSettings& settings) {
  if (type == "task_reminder") return settings.task_reminders;
  if (type == "deadline_alert") return settings.deadline_alerts;
  if (type == "workout_reminder") return settings.workout_reminders;
  if (type == "daily_digest") return settings.daily_digest;
  if (type == kWeeklyReviewType) return settings.weekly_review;
  return true;
}

// Shows the notification while the tick's account is still the signed-in one; a session change waits until the
// show is over.
Result<ShowOutcome> show_for_account(app::AppHandle& app, const TickContext& tick, const std::string& title,
                                     const std::optional<std::string>& body) {
  auto& store = *app.state->auth_store();
  std::shared_lock transition(*store.session_transition_lock());
  if (store.local_owner_key() != tick.owner_key || store.clerk_session_generation() != tick.generation) {
    return ShowOutcome::AccountChanged;
  }
  if (auto shown = app.platform.notifier.show(title, body); !shown) return shown.error();
  return ShowOutcome::Shown;
}

// The weekly review of the tick's account, when it is due and not yet shown this ISO week. A review whose show
// failed keeps its row pending, and the next tick shows that same row instead of creating another.
Status run_weekly_review(app::AppHandle& app, db::Connection& conn, const TickContext& tick,
                         const records::NotificationSettings& settings) {
  const time::Clock& clock = app.state->clock();
  const time::Timestamp now = clock.now();
  if (now < weekly_review_moment(now, settings)) return ok();

  const time::Date today = time::local_date(now);
  const time::Date monday = week_monday(today);
  const db::SettingsRepository settings_repo(clock);
  const std::string marker_key = std::string(kWeeklyReviewMarkerPrefix) + sync::sha256_hex(tick.owner_key);
  if (auto marker = settings_repo.get(conn, marker_key); marker && *marker) {
    if (auto shown_on = time::parse_date(**marker); shown_on && week_monday(*shown_on) == monday) return ok();
  }

  const db::ActivityRepository activity(clock);
  const std::chrono::sys_days week_start(monday);
  auto pending = activity.find_pending_notification(conn, tick.user_id, tick.owner_key, kWeeklyReviewType,
                                                    time::local_day(time::Date(week_start)).start,
                                                    time::local_day(time::Date(week_start + std::chrono::days(7))).start);
  if (!pending) return pending.error();
  db::activity::notification::Model review;
  if (*pending) {
    review = std::move(**pending);
  } else {
    auto created = activity.create_notification(
        conn, tick.user_id, tick.owner_key,
        {.type = std::string(kWeeklyReviewType),
         .title = "Weekly review",
         .body = "Take 5 minutes to review projects, tasks, and notes.",
         .scheduled_at = now});
    if (!created) return created.error();
    review = std::move(*created);
  }

  auto shown = show_for_account(app, tick, review.title, review.body);
  if (!shown) return shown.error();
  if (*shown == ShowOutcome::AccountChanged) return ok();
  if (auto marked = activity.mark_notification_sent(conn, review.id, tick.user_id, tick.owner_key); !marked) {
    return marked;
  }
  return settings_repo.set(conn, marker_key, time::format_date(today));
}

Status deliver_pending(app::AppHandle& app, db::Connection& conn, const TickContext& tick,
                       const records::NotificationSettings& settings) {
  const time::Clock& clock = app.state->clock();
  const db::ActivityRepository activity(clock);
  auto due = activity.list_due_notifications(conn, tick.user_id, tick.owner_key, clock.now());
  if (!due) return due.error();
  for (const auto& row : *due) {
    if (!kind_switched_on(row.type, settings)) continue;
    auto shown = show_for_account(app, tick, row.title, row.body);
    if (!shown) return shown.error();
    if (*shown == ShowOutcome::AccountChanged) return ok();
    if (auto marked = activity.mark_notification_sent(conn, row.id, tick.user_id, tick.owner_key); !marked) {
      return marked;
    }
  }
  return ok();
}

// The text logged for a failed tick: the notifier's own words for a show that failed, else the display text.
std::string tick_failure_text(const error::Error& e) {
  return e.kind() == error::ErrorKind::ExternalService ? e.message() : e.to_string();
}

}  // namespace

Status run_notification_tick(app::AppHandle& app) {
  const app::AppState& state = *app.state;
  auto& store = *state.auth_store();
  std::shared_lock switching(*store.account_switch_lock());
  const TickContext tick{state.user().id, store.local_owner_key(), store.clerk_session_generation()};
  if (!state.db()) return error::Error::database_message("database not initialized");
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();

  const records::NotificationSettings settings = read_settings(**conn, state.clock());
  if (!settings.enabled) return ok();
  const time::Timestamp now = state.clock().now();
  if (is_within_quiet_hours(now, time::to_local(now).utc_offset, settings)) return ok();
  if (settings.weekly_review) {
    if (auto reviewed = run_weekly_review(app, **conn, tick, settings); !reviewed) return reviewed;
  }
  return deliver_pending(app, **conn, tick, settings);
}

void run_notification_scheduler(app::AppHandle& app, time::SteadyClock& clock) {
  app::run_every(clock, std::chrono::seconds(0), kNotificationTickPeriod, [&app] {
    if (auto tick = run_notification_tick(app); !tick) {
      log::warn(app::kAppTarget, "Notification scheduler error: {}", log::untrusted(tick_failure_text(tick.error())));
    }
  });
}

void spawn_notification_scheduler(app::AppHandle& app) {
  app.runtime.spawn_dedicated([&app] { run_notification_scheduler(app, app.runtime.clock()); });
}

}  // namespace orlix::notifications
