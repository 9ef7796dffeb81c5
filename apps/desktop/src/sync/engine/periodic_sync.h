// The background sync loop: 20 s after start-up, then every 60 s, one background sync step for whoever is
// signed in. A run that changed workout data announces "workouts-updated"; a deferred run (offline,
// sync_busy, ...) is logged at debug level, except that nobody signed in or sync switched off is not worth a
// line. The loop never stops on an error.
//   engine::spawn_periodic_sync(app);                       // at start-up, beside the notification scheduler
//   engine::run_periodic_sync(app, manual_steady_clock);    // tests, on their own thread
// The loop waits on the steady clock it is given and ends when one of its sleeps is cut short (shutdown).
#pragma once

#include <chrono>

#include "app/app_handle.h"
#include "orlix/core/steady_clock.h"

namespace orlix::sync::engine {

inline constexpr std::chrono::seconds kFirstBackgroundSyncDelay{20};
inline constexpr std::chrono::seconds kBackgroundSyncPeriod{60};

// One pass: background_sync_step with no expected account, then the event or the log line.
void run_background_sync_pass(app::AppHandle& app);

// Sleeps 20 s on `clock`, then runs a pass at every 60 s tick (skipping ticks a long pass overran).
void run_periodic_sync(app::AppHandle& app, time::SteadyClock& clock);

// Starts run_periodic_sync on a thread of its own (a loop that sleeps between passes holds no thread of the
// blocking pool) and the runtime's clock; returns at once.
void spawn_periodic_sync(app::AppHandle& app);

}  // namespace orlix::sync::engine
