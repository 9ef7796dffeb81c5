// The dashboard commands: the recent briefing (local, or synthesised by the backend from the same evidence),
// the activity statistics, the upcoming deadlines, the daily digest, and the notification preferences with a
// test notification. Reads are scoped to the session user and the signed-in owner key; the digest and the
// deadlines first adopt the owner's legacy rows. Every wall-clock reading comes from the state's clock, and
// local dates from the user's zone.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "ask/activity_stats.h"
#include "commands/all.h"
#include "commands/args.h"
#include "notes/owner_scope.h"
#include "ask/recent_briefing.h"
#include "records/command_replies.h"
#include "records/notification_settings.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/activity.h"
#include "orlix/db/repository/settings.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/tasks/repository/task_repo.h"
#include "orlix/tasks/service/task_service.h"

namespace orlix::commands {
namespace {

constexpr std::uint8_t kDefaultBriefingDays = 5;

// The session's account as one command reads it at its start.
struct AccountContext {
  std::int64_t user_id = 0;
  std::string owner_key;
  std::vector<std::string> aliases;
  std::uint64_t generation = 0;
};

AccountContext account_of(const app::AppState& state) {
  const auto& store = *state.auth_store();
  return {state.user().id, store.local_owner_key(), store.local_owner_aliases(), store.clerk_session_generation()};
}

Outcome<std::uint8_t> briefing_days(const CommandCall& call) {
  auto days = optional_arg<std::uint8_t>(call, "days");
  if (!days) return days.error();
  const std::uint8_t value = days->value_or(kDefaultBriefingDays);
  if (value < 3 || value > 7) return CommandError(std::string(kBriefingWindowMessage));
  return value;
}

Outcome<db::ConnectionPool*> database_of(const app::AppState& state) {
  if (!state.db()) return CommandError(error::Error::database_message("database not initialized"));
  return state.db().get();
}

Reply get_recent_briefing(const CommandCall& call) {
  auto days = briefing_days(call);
  if (!days) return days.error();
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  const AccountContext account = account_of(state);
  auto evidence = gather_recent_briefing_evidence(**db, state.clock(), account.owner_key, account.aliases,
                                                  account.user_id, *days);
  if (!evidence) return evidence.error();
  return JsonText{json::to_text(local_recent_briefing_response(*evidence))};
}

// Asks the backend for a synthesis of the evidence, and shows it only when neither the account nor the
// evidence changed while the backend worked.
Reply generate_briefing(const PendingCall& call, std::uint8_t days) {
  const app::AppState& state = *call.app().state;
  auto db = database_of(state);
  if (!db) return db.error();
  const auto& store = *state.auth_store();
  const AccountContext before = account_of(state);
  const cloud::CloudClient cloud = state.cloud_client();
  const std::optional<std::string> token = store.get_access_token();

  auto evidence = gather_recent_briefing_evidence(**db, state.clock(), before.owner_key, before.aliases,
                                                  before.user_id, days);
  if (!evidence) return evidence.error();
  if (evidence->sources.empty()) return JsonText{json::to_text(local_recent_briefing_response(*evidence))};
  if (!token) {
    return CommandError("Sign in to generate a sourced AI briefing. The local preview stays available.");
  }

  const cloud::CloudAskRequest request{
      .question = fmt::format("Create my briefing for the last {} days.", days),
      .notes_context = evidence->context,
      .profile = "fast",
      .response_format = "recent_briefing",
      .briefing_days = days,
  };
  auto answer = cloud.send_ask_request(request, store, before.owner_key, before.generation, *token,
                                       briefing_idempotency_key(before.owner_key, days, evidence->fingerprint),
                                       call.stop_token());
  if (!answer) return CommandError("Recent briefing unavailable: " + answer.error().to_string());
  if (!answer->briefing) {
    return CommandError(
        "Recent briefing unavailable: " +
        cloud::CloudError::server("Cloud briefing response was missing structured data").to_string());
  }

  const AccountContext after = account_of(state);
  if (after.owner_key != before.owner_key || after.user_id != before.user_id) {
    return CommandError("Account changed while the briefing was generated. Nothing was displayed.");
  }
  auto fresh = gather_recent_briefing_evidence(**db, state.clock(), after.owner_key, after.aliases, after.user_id,
                                               days);
  if (!fresh) return fresh.error();
  if (fresh->fingerprint != evidence->fingerprint) {
    return CommandError("Recent captures changed while the briefing was generated. Refresh and try again.");
  }
  const std::string generated_at = time::format_timestamp(state.clock().now(), time::UtcDesignator::PlusZero);
  return JsonText{json::to_text(merge_generated_briefing(*fresh, *answer->briefing, generated_at))};
}

void generate_recent_briefing(PendingCall call) {
  auto days = briefing_days(call.call());
  if (!days) return call.answer(days.error());
  call.app().runtime.run_blocking([call, days = *days] { call.answer(generate_briefing(call, days)); });
}

Reply get_activity_stats(const CommandCall& call) {
  auto period = optional_arg<std::string>(call, "period");
  if (!period) return period.error();
  const std::string name = period->value_or("week");
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  const AccountContext account = account_of(state);
  const ActivityPeriod dates = activity_period(state.clock().now(), name);
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  const db::ActivityRepository activity(state.clock());
  auto current = activity.list_daily_stats(**conn, account.user_id, account.owner_key, dates.current_first,
                                           dates.current_last);
  if (!current) return current.error();
  auto previous = activity.list_daily_stats(**conn, account.user_id, account.owner_key, dates.previous_first,
                                            dates.previous_last);
  if (!previous) return previous.error();
  return JsonText{activity_stats_json(name, dates, *current, *previous)};
}

// One task as the deadline lists show it; `with_time` false writes its due time as null.
void write_deadline(std::string& out, const tasks::task::Model& task, bool with_time) {
  json::ObjectWriter item(out);
  item.field_i64("id", task.id);
  item.field_str("title", task.title);
  item.field_opt_time("due_time", with_time ? task.due_time : std::nullopt);
  item.field_str("priority", db::enum_text(task.priority));
  item.close();
}

void write_deadline_list(std::string& out, const std::vector<tasks::task::Model>& list, bool with_time) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    write_deadline(out, list[i], with_time);
  }
  out += ']';
}

// A task error as the deadline commands report it: the window limit in its own words.
CommandError deadline_error(const tasks::TaskError& e) {
  return e.kind() == tasks::TaskError::Kind::Validation ? CommandError(e.message()) : CommandError(e.to_string());
}

Reply get_upcoming_deadlines(const CommandCall& call) {
  auto days = optional_arg<std::int64_t>(call, "days");
  if (!days) return days.error();
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  const AccountContext account = account_of(state);
  if (auto adopted = ensure_local_owner_scope(**db, account.owner_key, account.aliases); !adopted) {
    return adopted.error();
  }
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  auto due = tasks::TaskService(state.clock())
                 .upcoming_deadlines(**conn, account.owner_key, account.user_id, days->value_or(7));
  if (!due) return deadline_error(due.error());
  std::string out;
  write_deadline_list(out, *due, true);
  return JsonText{std::move(out)};
}

std::string_view greeting_at(time::TimeOfDay local) {
  if (local.since_midnight < std::chrono::hours(12)) return "Good morning";
  if (local.since_midnight < std::chrono::hours(17)) return "Good afternoon";
  return "Good evening";
}

std::string_view tip_of(time::Date today) {
  static constexpr std::string_view kTips[] = {
      "💡 Try time-blocking your most important tasks",
      "🎯 Focus on completing 3 important tasks today",
      "⏰ Take a 5-minute break every 25 minutes",
      "📝 Review your tasks at the start of each day",
      "💪 Consistency beats intensity - show up every day",
  };
  const std::chrono::sys_days first_of_year{today.year() / std::chrono::January / 1};
  const auto day_of_year = (std::chrono::sys_days(today) - first_of_year).count() + 1;
  return kTips[day_of_year % 5];
}

Reply get_daily_digest(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  const AccountContext account = account_of(state);
  if (auto adopted = ensure_local_owner_scope(**db, account.owner_key, account.aliases); !adopted) {
    return adopted.error();
  }
  const time::Clock& clock = state.clock();
  const time::Timestamp now = clock.now();
  const time::LocalDateTime local = time::to_local(now);
  const time::Date today = local.date;
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();

  auto upcoming = tasks::TaskService(clock).upcoming_deadlines(**conn, account.owner_key, account.user_id, 0);
  if (!upcoming) return deadline_error(upcoming.error());
  std::vector<tasks::task::Model> due_today;
  for (auto& task : *upcoming) {
    if (task.due_date == today) due_today.push_back(std::move(task));
  }
  auto overdue = tasks::TaskRepository(clock).list_overdue(**conn, account.owner_key, account.user_id);
  if (!overdue) return CommandError(overdue.error().to_string());

  const db::ActivityRepository activity(clock);
  const time::Date yesterday = time::local_date(now - std::chrono::hours(24));
  auto yesterday_rows = activity.list_daily_stats(**conn, account.user_id, account.owner_key, yesterday, yesterday);
  if (!yesterday_rows) return yesterday_rows.error();
  auto streak_rows = activity.list_streaks(**conn, account.user_id, account.owner_key);
  if (!streak_rows) return streak_rows.error();
  auto week_rows = activity.list_daily_stats(**conn, account.user_id, account.owner_key,
                                             time::local_date(now - std::chrono::hours(24 * 7)), today);
  if (!week_rows) return week_rows.error();

  ActivityStreaks streaks;
  bool seen[3] = {false, false, false};
  for (const auto& row : *streak_rows) {
    const auto index = static_cast<std::size_t>(row.streak_type);
    if (seen[index]) continue;
    seen[index] = true;
    const auto value = static_cast<std::uint32_t>(row.current_streak);
    if (row.streak_type == db::activity::StreakType::TaskCompletion) streaks.task_completion = value;
    if (row.streak_type == db::activity::StreakType::Workout) streaks.workout = value;
    if (row.streak_type == db::activity::StreakType::NoteTaking) streaks.note_taking = value;
  }
  std::int64_t points = 0;
  for (const auto& row : *week_rows) {
    points += 10LL * row.tasks_completed + 15LL * row.notes_created + 20LL * row.workouts_logged;
  }

  std::string out;
  json::ObjectWriter digest(out);
  digest.field_str("date", time::format_date(today));
  digest.field_str("greeting", fmt::format("{}, User! ☀️", greeting_at(local.time)));
  write_deadline_list(digest.key("tasks_due_today"), due_today, true);
  write_deadline_list(digest.key("overdue_tasks"), *overdue, false);
  {
    const db::activity::daily_stats::Model none{};
    const auto& day = yesterday_rows->empty() ? none : yesterday_rows->front();
    json::ObjectWriter summary(digest.key("yesterday_summary"));
    summary.field_i32("tasks_completed", day.tasks_completed);
    summary.field_i32("notes_created", day.notes_created);
    summary.field_i32("workouts_logged", day.workouts_logged);
    summary.field_i32("prs_achieved", day.prs_achieved);
    summary.close();
  }
  json::write(digest.key("streaks"), streaks);
  digest.field_u32("productivity_score", static_cast<std::uint32_t>(std::clamp<std::int64_t>(points, 0, 100)));
  digest.field_str("tip", tip_of(today));
  digest.close();
  return JsonText{std::move(out)};
}

Reply get_notification_settings(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  auto stored = db::SettingsRepository(state.clock()).get(**conn, kNotificationSettingsKey);
  if (!stored) return stored.error();
  if (!*stored) return JsonText{json::to_text(NotificationSettings{})};
  auto settings = json::from_text<NotificationSettings>(**stored);
  if (!settings) {
    const auto* reading = settings.error().json_error();
    return reading ? CommandError(reading->to_string()) : CommandError(settings.error());
  }
  return JsonText{json::to_text(*settings)};
}

Reply update_notification_settings(const CommandCall& call) {
  auto settings = require_arg<NotificationSettings>(call, "settings");
  if (!settings) return settings.error();
  const app::AppState& state = *call.app.state;
  auto db = database_of(state);
  if (!db) return db.error();
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  if (auto stored = db::SettingsRepository(state.clock()).set(**conn, kNotificationSettingsKey,
                                                             json::to_text(*settings));
      !stored) {
    return stored.error();
  }
  return JsonText::null();
}

void send_test_notification(PendingCall call) {
  // The notification server is reached over the session bus, which may take a while to answer.
  call.app().runtime.run_blocking([call] {
    auto shown = call.app().platform.notifier.show("Orlix", "Test notification - everything is working! 🎉");
    if (!shown) return call.answer(bare_error(shown.error()));
    log::info(app::kAppTarget, "Test notification sent");
    call.answer(JsonText::null());
  });
}

Reply request_notification_permission(const CommandCall&) { return JsonText::of(true); }

}  // namespace

void register_dashboard_commands(CommandRegistry& registry) {
  // get_recent_briefing {days?} -> the local briefing of the last 3..7 days (5 by default).
  registry.add("get_recent_briefing", get_recent_briefing);
  // generate_recent_briefing {days?} -> the briefing synthesised by the backend from the same evidence.
  registry.add("generate_recent_briefing", generate_recent_briefing);
  // get_activity_stats {period?} -> this period's activity against the previous one ("week" by default).
  registry.add("get_activity_stats", get_activity_stats);
  // get_upcoming_deadlines {days?} -> open tasks due from today to today + days (7 by default).
  registry.add("get_upcoming_deadlines", get_upcoming_deadlines);
  // get_daily_digest {} -> greeting, today's and overdue tasks, yesterday, streaks, score and tip.
  registry.add("get_daily_digest", get_daily_digest);
  // get_notification_settings {} -> the stored preferences, or the defaults.
  registry.add("get_notification_settings", get_notification_settings);
  // update_notification_settings {settings} -> null; stores the preferences as given.
  registry.add("update_notification_settings", update_notification_settings);
  // send_test_notification {} -> null once the desktop showed a test notification.
  registry.add("send_test_notification", send_test_notification);
  // request_notification_permission {} -> true; the desktop needs no permission to notify.
  registry.add("request_notification_permission", request_notification_permission);
}

}  // namespace orlix::commands
