// The workouts event after a sync run: the front end reloads its workout screens only when the run changed
// workout data.
#include "sync/engine/fitness_update_event.h"

#include <gtest/gtest.h>

#include "platform/testing/recording_event_sink.h"

namespace orlix::sync::testing {
namespace {

TEST(FitnessUpdateEventTest, OnlyARunThatChangedFitnessDataAnnouncesIt) {
  platform::testing::RecordingEventSink events;
  SyncSummary unchanged;
  SyncSummary changed;
  changed.fitness_changed = true;
  engine::announce_fitness_change(events, unchanged);
  EXPECT_TRUE(events.events().empty());
  engine::announce_fitness_change(events, changed);
  const auto emitted = events.events();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].name, "workouts-updated");
  EXPECT_EQ(emitted[0].payload_json, "null");
}

}  // namespace
}  // namespace orlix::sync::testing
