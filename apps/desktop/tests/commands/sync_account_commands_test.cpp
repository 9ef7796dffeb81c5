// The account-wide sync commands through the dispatcher: the overview, the device list and the cloud erasure,
// with the frame's guards and the erasure's typed confirmation.
#include <gtest/gtest.h>

#include <string>

#include "auth_store/auth_store.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

class SyncAccountCommandsTest : public SyncEngineTest {
 protected:
  // Sends the command under another window's label and renders the reply in the same "ok:"/"err:"
  // text that call() gives.
  std::string from_overlay(std::string_view command, std::string_view args) {
    return orlix::testing::describe(app_->respond(command, args, "recording-overlay"));
  }
};

// The erasure here carries the right word and generation, so the window is the only ground for
// refusal. Neither the local mark nor a request to the service may result.
TEST_F(SyncAccountCommandsTest, EveryCommandAnswersOnlyTheMainWindow) {
  EXPECT_EQ(from_overlay("get_sync_overview", "{}"), "err:main_window_required");
  EXPECT_EQ(from_overlay("list_sync_devices", R"({"expectedAuthGeneration":1})"), "err:main_window_required");
  EXPECT_EQ(from_overlay("delete_sync_cloud_data", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            "err:main_window_required");
  EXPECT_EQ(state_of("cloud_erasure_pending"), std::nullopt);
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(SyncAccountCommandsTest, TheOverviewAndTheDeviceList) {
  const std::string overview = app_->call("get_sync_overview", "{}");
  EXPECT_TRUE(overview.starts_with(R"(ok:{"authGeneration":1,"authenticated":true,)")) << overview;

  auto context = open_context();
  // The list is read from the service, so this device has to be registered before it can appear
  // there.
  ASSERT_TRUE(engine::register_device(context.client, key_filled(3), 1));
  const std::string listed = app_->call("list_sync_devices", R"({"expectedAuthGeneration":1})");
  EXPECT_TRUE(listed.starts_with(R"(ok:[{"deviceId":")" + context.device_id + "\"")) << listed;
  // The session's generation is 1, so 7 stands for a screen that belongs to another session.
  EXPECT_EQ(app_->call("list_sync_devices", R"({"expectedAuthGeneration":7})"), "err:account_changed");
  {
    // While the account lock is held the command answers sync_busy at once instead of waiting. The
    // block's end releases the lock.
    auto held = engine::acquire_account_sync_lock(state(), kOwner);
    ASSERT_TRUE(held);
    EXPECT_EQ(app_->call("list_sync_devices", R"({"expectedAuthGeneration":1})"), "err:sync_busy");
  }
}

TEST_F(SyncAccountCommandsTest, TheErasureNeedsTheTypedWordBeforeAnythingIsWritten) {
  // The word is case-sensitive and must be the whole text: a longer word or a repeated one is
  // refused just as an empty one is.
  const char* kRefused[] = {"delete", "DELETEx", "", "DELETE DELETE"};
  for (const char* typed : kRefused) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(app_->call("delete_sync_cloud_data",
                         std::string(R"({"confirmation":")") + typed + R"(","expectedAuthGeneration":1})"),
              "err:confirmation_required");
    EXPECT_EQ(state_of("cloud_erasure_pending"), std::nullopt);
  }
  EXPECT_TRUE(sync_.requests().empty());
  EXPECT_EQ(app_->call("delete_sync_cloud_data", R"({"confirmation":"DELETE","expectedAuthGeneration":4})"),
            "err:account_changed");

  auto context = open_context();
  ASSERT_TRUE(engine::register_device(context.client, key_filled(3), 1));
  set_state("enabled", "true");
  // Surrounding whitespace is ignored. The \n sits in a raw string, so it reaches the command as a
  // JSON escape and is decoded to a newline there.
  EXPECT_EQ(app_->call("delete_sync_cloud_data", R"({"confirmation":" DELETE \n","expectedAuthGeneration":1})"),
            "ok:null");
  // A completed erasure drops both the enabled flag and its own pending mark locally, and the
  // device is gone from the service too.
  EXPECT_EQ(state_of("enabled"), std::nullopt);
  EXPECT_EQ(state_of("cloud_erasure_pending"), std::nullopt);
  EXPECT_EQ(sync_.device(kServiceAccount, context.device_id), std::nullopt);
}

// A sign-out moves the generation: an erasure asked for from a screen shown before it is out of date first.
TEST_F(SyncAccountCommandsTest, AfterASignOutAStaleErasureIsOutOfDateBeforeItIsSignedOut) {
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  // Read after the sign-out, since that is what moves the number. The stale 1 gives
  // account_changed and the current value gives not_authenticated, which shows that the generation
  // is compared before the sign-in is checked.
  const std::string current = std::to_string(state().auth_store()->clerk_session_generation());
  EXPECT_EQ(app_->call("delete_sync_cloud_data", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            "err:account_changed");
  EXPECT_EQ(app_->call("delete_sync_cloud_data",
                       R"({"confirmation":"DELETE","expectedAuthGeneration":)" + current + "}"),
            "err:not_authenticated");
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(SyncAccountCommandsTest, AnOfflineErasureKeepsItsMark) {
  auto context = open_context();
  ASSERT_TRUE(engine::register_device(context.client, key_filled(3), 1));
  // The connection breaks while the DELETE is being answered, so the app cannot know the outcome
  // and reports offline.
  sync_.drop_mid_body("DELETE", "/data", 64);
  EXPECT_EQ(app_->call("delete_sync_cloud_data", R"({"confirmation":"DELETE","expectedAuthGeneration":1})"),
            "err:offline");
  // The mark is written before the request and cleared only on success, so an interrupted erasure
  // stays on record as unfinished.
  EXPECT_EQ(state_of("cloud_erasure_pending"), "true");
  EXPECT_TRUE(sync_.device(kServiceAccount, context.device_id).has_value());
}

}  // namespace
}  // namespace orlix::sync::testing
