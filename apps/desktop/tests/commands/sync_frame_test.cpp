// The frame every sync command shares: the main-window guard after the generation argument, the error text of
// an engine failure, and the two exclusions of a sync operation in their order.
#include "commands/sync_frame.h"

#include <gtest/gtest.h>

#include <future>

#include "orlix/json/convert.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

namespace frame = commands::sync_frame;

// An empty optional means the guard let the call through, and it is shown as "passes" so that one
// table can compare passes and refusals as plain strings.
std::string text_of(const std::optional<commands::CommandError>& refused) {
  return refused ? refused->message() : "passes";
}

class SyncCommandFrameTest : public SyncEngineTest {
 protected:
  app::AppHandle& handle() { return app_->handle; }
};

TEST_F(SyncCommandFrameTest, OnlyTheMainWindowPasses) {
  const json::Value args = json::Value::object();
  // The label must match exactly: "Main" is refused for its capital letter, and an empty label
  // counts as another window, not as a missing one.
  for (const auto& [label, expected] : std::vector<std::pair<std::string_view, std::string>>{
           {"main", "passes"}, {"recording-overlay", "main_window_required"}, {"", "main_window_required"},
           {"Main", "main_window_required"}}) {
    const commands::CommandCall call{"sync_now", args, handle(), {}, label};
    EXPECT_EQ(text_of(frame::refuse_outside_main_window(call)), expected) << label;
  }
}

TEST_F(SyncCommandFrameTest, TheGenerationArgumentIsCheckedBeforeTheWindow) {
  struct FramedCase {
    const char* args;
    std::string_view window;
    std::string expected;
  };
  // The third row is wrong in both ways, with no generation and the overlay's label, and the
  // argument error wins, which proves the order. The last row is well-formed JSON, so it is the
  // reading of the argument that refuses -1.
  const FramedCase cases[] = {
      {R"({"expectedAuthGeneration":3})", "main", "3"},
      {R"({"expectedAuthGeneration":3})", "recording-overlay", "main_window_required"},
      {R"({})", "recording-overlay", "invalid args `expectedAuthGeneration` for command `sync_now`"},
      {R"({"expectedAuthGeneration":-1})", "main", "invalid args `expectedAuthGeneration` for command `sync_now`"},
  };
  for (const FramedCase& c : cases) {
    SCOPED_TRACE(c.args);
    auto args = json::parse_value(c.args);
    ASSERT_TRUE(args);
    const commands::CommandCall call{"sync_now", *args, handle(), {}, c.window};
    auto generation = frame::framed_generation(call);
    const std::string got = generation ? std::to_string(*generation) : generation.error().message();
    // Only the beginning is compared, because the argument errors go on with a detail after the
    // command name.
    EXPECT_TRUE(got.starts_with(c.expected)) << got;
  }
}

TEST_F(SyncCommandFrameTest, AnEngineFailureReachesTheFrontEndAsItsCodeAlone) {
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::SyncBusy)).message(), "sync_busy");
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::Database)).message(), "database");
  // A failure of the sync service arrives wrapped in an engine error, and its Network kind reaches
  // the front end as "offline".
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncApiError(SyncApiError::Kind::Network))).message(), "offline");
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::AudioIo)).message(), "audio_io");
}

TEST_F(SyncCommandFrameTest, AnOperationHoldsTheLockFileThenTheMutexUntilItEnds) {
  auto& mutex = state().sync_runtime()->operation_mutex();
  {
    auto held = engine::lock_sync_operation(state(), kOwner);
    ASSERT_TRUE(held) << held.error().code();
    EXPECT_FALSE(mutex.try_lock());
    // A second operation fails at once on the lock file instead of waiting for the mutex.
    auto second = std::async(std::launch::async, [this] { return engine::lock_sync_operation(state(), kOwner); });
    // get() waits for the other thread while `held` is still in scope. An operation that queued
    // for the mutex would therefore never return and the test would hang, so coming back at all
    // shows that the lock file is tried first.
    auto refused = second.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "sync_busy");
    // Another account's file is its own.
    EXPECT_TRUE(engine::acquire_account_sync_lock(state(), "auth:https://clerk.example:user_2"));
  }
  // The end of the block destroyed `held`, which must free both exclusions. The mutex taken here
  // has to be given back before the next line, which locks it again through the operation.
  ASSERT_TRUE(mutex.try_lock());
  mutex.unlock();
  EXPECT_TRUE(engine::lock_sync_operation(state(), kOwner));
}

}  // namespace
}  // namespace orlix::sync::testing
