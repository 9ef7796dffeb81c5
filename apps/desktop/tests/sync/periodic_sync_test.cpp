// The background sync loop: its first pass 20 s after start and then one every 60 s on the steady clock it is
// given, the workouts event after a pass that pulled workout data, and which deferred runs it logs.
#include "sync/engine/periodic_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/testing/log_capture.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/key_store.h"
#include "pull_fixture.h"

namespace orlix::sync::testing {
namespace {

using namespace std::chrono_literals;

class PeriodicSyncTest : public PullTest {
 protected:
  PeriodicSyncTest() {
    put_key(key_store::kRootKeyService, key());
    set_state("enabled", "true");
    set_state("key_configured", "true");
  }
  // Waits (on the real clock, without a time budget of the loop's own) until the loop has asked for the
  // service's status `count` times in all.
  void wait_for_status_calls(std::size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (requests_to("GET", "/status") < count && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    ASSERT_EQ(requests_to("GET", "/status"), count);
  }
  std::size_t workout_events() const {
    std::size_t n = 0;
    for (const auto& event : app_->events.events()) n += event.name == "workouts-updated";
    return n;
  }
};

TEST_F(PeriodicSyncTest, TheFirstPassComesAfterTwentySecondsThenOneAMinute) {
  time::testing::ManualSteadyClock steady;
  std::thread loop([&] { engine::run_periodic_sync(app_->handle, steady); });
  steady.wait_for_sleepers(1);
  steady.advance(19s);
  steady.advance(1s);
  wait_for_status_calls(1);
  steady.wait_for_sleepers(1);
  steady.advance(59s);
  steady.advance(1s);
  wait_for_status_calls(2);
  steady.wait_for_sleepers(1);
  steady.close();
  loop.join();
  EXPECT_EQ(requests_to("GET", "/status"), 2u) << "59 s after a pass is not a tick";
}

TEST_F(PeriodicSyncTest, APassThatPulledWorkoutsAnnouncesThemOnce) {
  WorkoutDocument workout = workout_document();
  workout.note_sync_id.reset();
  workout.sets.resize(1);  // the catalogue exercise's set
  sync_.append_change(kServiceAccount, builder_.seal(header_for(SyncObjectKind::Workout, workout.sync_id),
                                                     json::to_text(workout)));
  set_state("pull_cursor", "0");
  app_->events.clear();
  engine::run_background_sync_pass(app_->handle);
  EXPECT_EQ(workout_events(), 1u);
  engine::run_background_sync_pass(app_->handle);
  EXPECT_EQ(workout_events(), 1u) << "nothing new the second time";
}

TEST_F(PeriodicSyncTest, DeferredRunsAreLoggedButNotASignedOutOrDisabledAccount) {
  app::testing::LogCapture logs("orlix::sync::engine");
  {
    auto held = engine::acquire_account_sync_lock(state(), kOwner);
    ASSERT_TRUE(held);
    engine::run_background_sync_pass(app_->handle);
  }
  set_state("enabled", "false");
  engine::run_background_sync_pass(app_->handle);
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  engine::run_background_sync_pass(app_->handle);
  EXPECT_EQ(logs.messages(), std::vector<std::string>{"Background encrypted sync deferred error_code=sync_busy"});
  EXPECT_EQ(logs.lines().at(0).level, log::Level::Debug);
}

}  // namespace
}  // namespace orlix::sync::testing
