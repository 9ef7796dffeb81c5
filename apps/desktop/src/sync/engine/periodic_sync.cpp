/*
 * Repeats one background sync step on a dedicated thread, each pass ending in an event, a debug
 * line or silence. An error stays inside its pass, so the next tick tries again.
 */
#include "sync/engine/periodic_sync.h"

#include "app/background_tasks.h"
#include "orlix/core/log.h"
#include "sync/engine/fitness_update_event.h"
#include "sync/engine/sync_run.h"

namespace orlix::sync::engine {
namespace {

constexpr std::string_view kPeriodicSyncLogTarget = "orlix::sync::engine";

// Both kinds describe a lasting state, which would otherwise add a line at every tick.
bool worth_logging(const SyncEngineError& error) {
  return error.kind() != SyncEngineError::Kind::NotAuthenticated && error.kind() != SyncEngineError::Kind::Disabled;
}

}  // namespace

void run_background_sync_pass(app::AppHandle& app) {
  auto ran = background_sync_step(*app.state, std::nullopt, std::nullopt);
  if (!ran) {
    if (worth_logging(ran.error())) {
      log::debug(kPeriodicSyncLogTarget, "Background encrypted sync deferred error_code={}", ran.error().code());
    }
    return;
  }
  // A step can succeed without a summary; there is then nothing to announce.
  if (*ran) announce_fitness_change(app.platform.events, **ran);
}

void run_periodic_sync(app::AppHandle& app, time::SteadyClock& clock) {
  app::run_every(clock, kFirstBackgroundSyncDelay, kBackgroundSyncPeriod, [&app] { run_background_sync_pass(app); });
}

void spawn_periodic_sync(app::AppHandle& app) {
  // The thread holds `app` by reference, so the handle must outlive the loop.
  app.runtime.spawn_dedicated([&app] { run_periodic_sync(app, app.runtime.clock()); });
}

}  // namespace orlix::sync::engine
