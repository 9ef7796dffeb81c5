// sync_now through the dispatcher: the frame's guards, each refusing before any run starts, and the reply of a
// run that changed no workout data (no event).
#include <gtest/gtest.h>

#include "sync/engine/account_sync_lock.h"
#include "sync/key_store.h"
#include "sync/pull_fixture.h"

namespace orlix::sync::testing {
namespace {

constexpr const char* kArgs = R"({"expectedAuthGeneration":1})";

class SyncNowTest : public PullTest {
 protected:
  // Leaves the account ready to sync, with a stored key and both flags set, so that a refusal in a
  // test comes from the one condition that test breaks.
  SyncNowTest() {
    put_key(key_store::kRootKeyService, key());
    set_state("enabled", "true");
    set_state("key_configured", "true");
  }
  std::string sync_now(std::string_view args = kArgs, std::string_view window = "main") {
    return orlix::testing::describe(app_->respond("sync_now", args, window));
  }
};

TEST_F(SyncNowTest, GuardsRefuseBeforeAnyRunStarts) {
  EXPECT_EQ(sync_now("{}"),
            "err:invalid args `expectedAuthGeneration` for command `sync_now`: command sync_now missing required key "
            "expectedAuthGeneration");
  EXPECT_EQ(sync_now(kArgs, "recording-overlay"), "err:main_window_required");
  {
    // With the lock held here, a call that reaches it can only answer sync_busy. Generation 0 gets
    // account_changed instead, so it was turned away earlier, while the matching generation 1 goes
    // on to the lock.
    auto held = engine::acquire_account_sync_lock(state(), kOwner);
    ASSERT_TRUE(held);
    EXPECT_EQ(sync_now(R"({"expectedAuthGeneration":0})"), "err:account_changed") << "checked before the lock";
    EXPECT_EQ(sync_now(), "err:sync_busy");
  }
  set_state("enabled", "false");
  EXPECT_EQ(sync_now(), "err:disabled");
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  // "enabled" is still "false" from the step above, so not_authenticated also shows that a missing
  // session is reported ahead of a switched-off sync.
  EXPECT_EQ(sync_now(), "err:not_authenticated");
  // Checked once at the end, this covers the refusals above together: none of them sent the
  // service a request.
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(SyncNowTest, RepliesWithTheRunsSummaryAndNoEventWhenNoWorkoutChanged) {
  feed_project();
  // Drops what the setup emitted, so the loop below sees only the events of this run.
  app_->events.clear();
  auto reply = app_->respond("sync_now", kArgs);
  ASSERT_TRUE(reply.ok) << reply.body;
  // The expected time is read after the reply, which matches only because the test clock stands
  // still during the run.
  const std::string completed = time::format_timestamp(clock_.now(), time::UtcDesignator::Z);
  EXPECT_EQ(reply.body, R"({"pushed":0,"pulled":1,"conflicts":0,"pending":0,"audioUploaded":0,"audioFailed":0,)"
                        R"("audioErrorCode":null,"fitnessChanged":false,"completedAt":")" +
                            completed + R"("})");
  // Other events are allowed here; only the one announcing changed workouts must be absent, in
  // line with "fitnessChanged":false in the reply.
  for (const auto& event : app_->events.events()) EXPECT_NE(event.name, "workouts-updated");
  EXPECT_EQ(state().sync_runtime()->status().read()->status.phase, SyncPhase::Idle);
}

}  // namespace
}  // namespace orlix::sync::testing
