/*
 * Emits at most one event per summary, carrying no data, and does nothing when no workout changed.
 */
#include "sync/engine/fitness_update_event.h"

#include "app/background_tasks.h"

namespace orlix::sync::engine {

void announce_fitness_change(platform::EventSink& events, const SyncSummary& summary) {
  if (summary.fitness_changed) (void)events.emit(app::kWorkoutsUpdatedEvent, json::Value());
}

}  // namespace orlix::sync::engine
