// The notification scheduler: once a minute it turns the signed-in account's stored notifications into desktop
// notifications, stays silent in the quiet hours and creates the weekly review once per ISO week.
//   spawn_notification_scheduler(app);          // at start-up: a tick now, then every 60 s until shutdown
//   Status tick = run_notification_tick(app);   // one pass, as the loop runs it
// A notification row becomes sent only after the desktop showed it; everything else that must survive lives
// in the database (`sent_at`, the weekly-review marker), so a failed tick is simply tried again by the next.
//
// Locks: a tick holds the shared side of the session store's account-switch lock from start to end, so a new
// session waits for it, and shows each notification under the shared side of the session-transition lock
// right after checking that the account is still the tick's, so no sign-in or sign-out lands between the check
// and the show. The notifier runs on the tick's own thread.
#pragma once

#include <chrono>

#include "app/app_handle.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"

namespace orlix::notifications {

inline constexpr std::chrono::seconds kNotificationTickPeriod{60};
inline constexpr std::string_view kWeeklyReviewType = "weekly_review";
inline constexpr std::string_view kWeeklyReviewMarkerPrefix = "weekly_review_last_sent:";

// One pass over the signed-in account's notifications. Fails with the text of the first failing step; the
// rows not shown stay pending.
Status run_notification_tick(app::AppHandle& app);

// Runs a tick at once and then at every 60 s of `clock`, skipping ticks missed while one ran long, until a
// sleep of `clock` is cut short. Each failure is logged at WARN as "Notification scheduler error: {}".
void run_notification_scheduler(app::AppHandle& app, time::SteadyClock& clock);

// Starts run_notification_scheduler on a thread of its own (a loop that sleeps between ticks holds no thread of
// the blocking pool) and the runtime's clock; returns at once. The loop
// ends when the runtime shuts down.
void spawn_notification_scheduler(app::AppHandle& app);

}  // namespace orlix::notifications
