// The frame every sync command shares: the main-window guard, the session checks, the error text of an engine
// failure, the workouts event after a run, and the two exclusions of a sync operation in their order.
#include "commands/sync_frame.h"

#include <gtest/gtest.h>

#include <future>

#include "auth_store/auth_store.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

namespace frame = commands::sync;

std::string text_of(const std::optional<commands::CommandError>& refused) {
  return refused ? refused->message() : "passes";
}

class SyncCommandFrameTest : public SyncEngineTest {
 protected:
  app::AppHandle& handle() { return app_->handle; }
};

TEST_F(SyncCommandFrameTest, OnlyTheMainWindowPasses) {
  const json::Value args = json::Value::object();
  for (const auto& [label, expected] : std::vector<std::pair<std::string_view, std::string>>{
           {"main", "passes"}, {"recording-overlay", "main_window_required"}, {"", "main_window_required"},
           {"Main", "main_window_required"}}) {
    const commands::CommandCall call{"sync_now", args, handle(), {}, label};
    EXPECT_EQ(text_of(frame::refuse_outside_main_window(call)), expected) << label;
  }
}

TEST_F(SyncCommandFrameTest, TheSessionGenerationMustBeTheOneTheFrontEndSaw) {
  EXPECT_EQ(text_of(frame::ensure_session_generation(state(), 1)), "passes");
  EXPECT_EQ(text_of(frame::ensure_session_generation(state(), 0)), "account_changed");
  EXPECT_EQ(text_of(frame::ensure_session_generation(state(), 2)), "account_changed");

  auto account = frame::command_account(state(), 1);
  ASSERT_TRUE(account) << account.error().message();
  EXPECT_EQ(account->owner_key, kOwner);
  EXPECT_EQ(account->db, state().db());
  EXPECT_EQ(account->local_user_id, state().user().id);
  EXPECT_EQ(frame::command_account(state(), 2).error().message(), "account_changed");
}

TEST_F(SyncCommandFrameTest, NobodySignedInIsNotAuthenticatedWhateverTheGeneration) {
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  const auto generation = state().auth_store()->clerk_session_generation();
  EXPECT_EQ(frame::command_account(state(), generation).error().message(), "not_authenticated");
  EXPECT_EQ(frame::command_account(state(), generation + 1).error().message(), "not_authenticated");
  // A sign-out moves the generation: a screen shown before it is out of date.
  EXPECT_EQ(text_of(frame::ensure_session_generation(state(), 1)), "account_changed");
}

TEST_F(SyncCommandFrameTest, AnEngineFailureReachesTheFrontEndAsItsCodeAlone) {
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::SyncBusy)).message(), "sync_busy");
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::Database)).message(), "database");
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncApiError(SyncApiError::Kind::Network))).message(), "offline");
  EXPECT_EQ(frame::engine_error(SyncEngineError(SyncEngineError::Kind::AudioIo)).message(), "audio_io");
}

TEST_F(SyncCommandFrameTest, WorkoutsUpdatedFollowsOnlyARunThatChangedFitnessData) {
  SyncSummary unchanged;
  SyncSummary changed;
  changed.fitness_changed = true;
  app_->events.clear();
  frame::emit_fitness_update(handle(), std::nullopt);
  frame::emit_fitness_update(handle(), unchanged);
  EXPECT_TRUE(app_->events.events().empty());
  frame::emit_fitness_update(handle(), changed);
  const auto events = app_->events.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "workouts-updated");
  EXPECT_EQ(events[0].payload_json, "null");
}

TEST_F(SyncCommandFrameTest, AnOperationHoldsTheLockFileThenTheMutexUntilItEnds) {
  auto& mutex = state().sync_runtime()->operation_mutex();
  {
    auto held = engine::lock_sync_operation(state(), kOwner);
    ASSERT_TRUE(held) << held.error().code();
    EXPECT_FALSE(mutex.try_lock());
    // A second operation fails at once on the lock file instead of waiting for the mutex.
    auto second = std::async(std::launch::async, [this] { return engine::lock_sync_operation(state(), kOwner); });
    auto refused = second.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "sync_busy");
    // Another account's file is its own.
    EXPECT_TRUE(engine::acquire_account_sync_lock(state(), "auth:https://clerk.example:user_2"));
  }
  ASSERT_TRUE(mutex.try_lock());
  mutex.unlock();
  EXPECT_TRUE(engine::lock_sync_operation(state(), kOwner));
}

}  // namespace
}  // namespace orlix::sync::testing
