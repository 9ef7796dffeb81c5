// The dashboard commands: the recent briefing (local, or synthesised by the backend from the same evidence),
// the activity statistics, the upcoming deadlines, the daily digest, and the notification preferences with a
// test notification. Reads are scoped to the session user and the signed-in owner key; the digest and the
// deadlines first adopt the owner's legacy rows. Every wall-clock reading comes from the state's clock, and
// local dates from the user's zone.
#include <cstdint>
#include <string>

#include "app/logging.h"
#include "ask/activity_stats.h"
#include "ask/briefing_generation.h"
#include "ask/daily_digest.h"
#include "ask/dashboard_account.h"
#include "ask/deadlines.h"
#include "ask/recent_briefing.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/activity.h"
#include "orlix/db/repository/settings.h"
#include "orlix/json/convert.h"
#include "records/notification_settings.h"

namespace orlix::commands {
namespace {

constexpr std::uint8_t kDefaultBriefingDays = 5;

Outcome<std::uint8_t> briefing_days(const CommandCall& call) {
  auto days = optional_arg<std::uint8_t>(call, "days");
  if (!days) return days.error();
  const std::uint8_t value = days->value_or(kDefaultBriefingDays);
  if (value < 3 || value > 7) return CommandError(std::string(ask::kBriefingWindowMessage));
  return value;
}

Reply get_recent_briefing(const CommandCall& call) {
  auto days = briefing_days(call);
  if (!days) return days.error();
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  const ask::AccountContext account = ask::account_of(state);
  auto evidence = ask::gather_recent_briefing_evidence(**db, state.clock(), account.owner_key, account.aliases,
                                                  account.user_id, *days);
  if (!evidence) return room_error(evidence.error());
  return records::JsonText{json::to_text(ask::local_recent_briefing_response(*evidence))};
}

void generate_recent_briefing(PendingCall call) {
  auto days = briefing_days(call.call());
  if (!days) return call.answer(days.error());
  // The backend's synthesis and the database block.
  call.app().runtime.run_blocking([call, days = *days] {
    auto briefing = ask::synthesise_recent_briefing(*call.app().state, days, call.stop_token());
    if (!briefing) return call.answer(room_error(briefing.error()));
    call.answer(records::JsonText{json::to_text(*briefing)});
  });
}

Reply get_activity_stats(const CommandCall& call) {
  auto period = optional_arg<std::string>(call, "period");
  if (!period) return period.error();
  const std::string name = period->value_or("week");
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  const ask::AccountContext account = ask::account_of(state);
  const ask::ActivityPeriod dates = ask::activity_period(state.clock().now(), name);
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  const db::ActivityRepository activity(state.clock());
  auto current = activity.list_daily_stats(**conn, account.user_id, account.owner_key, dates.current_first,
                                           dates.current_last);
  if (!current) return current.error();
  auto previous = activity.list_daily_stats(**conn, account.user_id, account.owner_key, dates.previous_first,
                                            dates.previous_last);
  if (!previous) return previous.error();
  return records::JsonText{ask::activity_stats_json(name, dates, *current, *previous)};
}

Reply get_upcoming_deadlines(const CommandCall& call) {
  auto days = optional_arg<std::int64_t>(call, "days");
  if (!days) return days.error();
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  auto deadlines = ask::upcoming_deadlines_json(**db, state.clock(), ask::account_of(state), days->value_or(7));
  if (!deadlines) return room_error(deadlines.error());
  return records::JsonText{std::move(*deadlines)};
}

Reply get_daily_digest(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  auto digest = ask::daily_digest_json(**db, state.clock(), ask::account_of(state));
  if (!digest) return room_error(digest.error());
  return records::JsonText{std::move(*digest)};
}

Reply get_notification_settings(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  auto stored = db::SettingsRepository(state.clock()).get(**conn, records::kNotificationSettingsKey);
  if (!stored) return stored.error();
  if (!*stored) return records::JsonText{json::to_text(records::NotificationSettings{})};
  auto settings = json::from_text<records::NotificationSettings>(**stored);
  if (!settings) {
    const auto* reading = settings.error().json_error();
    return reading ? CommandError(reading->to_string()) : CommandError(settings.error());
  }
  return records::JsonText{json::to_text(*settings)};
}

Reply update_notification_settings(const CommandCall& call) {
  auto settings = require_arg<records::NotificationSettings>(call, "settings");
  if (!settings) return settings.error();
  const app::AppState& state = *call.app.state;
  auto db = ask::database_of(state);
  if (!db) return room_error(db.error());
  auto conn = (*db)->acquire();
  if (!conn) return conn.error();
  if (auto stored = db::SettingsRepository(state.clock()).set(**conn, records::kNotificationSettingsKey,
                                                             json::to_text(*settings));
      !stored) {
    return stored.error();
  }
  return records::JsonText::null();
}

void send_test_notification(PendingCall call) {
  // The notification server is reached over the session bus, which may take a while to answer.
  call.app().runtime.run_blocking([call] {
    auto shown = call.app().platform.notifier.show("Orlix", "Test notification - everything is working! 🎉");
    if (!shown) return call.answer(bare_error(shown.error()));
    log::info(app::kAppTarget, "Test notification sent");
    call.answer(records::JsonText::null());
  });
}

Reply request_notification_permission(const CommandCall&) { return records::JsonText::of(true); }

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
