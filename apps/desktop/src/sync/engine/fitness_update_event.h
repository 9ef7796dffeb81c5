// The front end reloads its workout screens on "workouts-updated" (payload null); a sync run that changed
// workout data locally announces it so.
//   engine::announce_fitness_change(app.platform.events, summary);
// Safe from any thread.
#pragma once

#include "orlix/sync/sync_status_records.h"
#include "platform/event_sink.h"

namespace orlix::sync::engine {

// Emits "workouts-updated" when the summary's fitnessChanged is set; a refused emission is ignored.
void announce_fitness_change(platform::EventSink& events, const SyncSummary& summary);

}  // namespace orlix::sync::engine
