// The core ends while a sync run still waits for the service, as when the user quits during a sync: the core's
// end does not wait for the service's answer, and nothing of the run outlives what it uses (the sanitizers
// would report it). A request given up that way is no failed attempt: a device quit again and again while its
// push (or its first download) is held keeps its change due, and the first run after the next start sends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "orlix/db/stored_date_time.h"
#include "platform/testing/fake_credential_store.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

class SyncRunShutdownTest : public TwoSyncDevicesTest {
 protected:
  // What a device keeps from one start of the application to the next: its files and its keyring.
  struct KeptDevice {
    orlix::testing::TempDir dir;
    platform::testing::FakeCredentialStore keyring;
  };

  // An application core on `kept`'s files and keyring, signed in; its database is made on the first start.
  std::unique_ptr<TestApp> start_on(KeptDevice& kept) {
    auto app = std::make_unique<TestApp>([this, &kept](app::AppStateDeps& deps) {
      const std::filesystem::path file = kept.dir.path() / "orlix.db";
      if (std::filesystem::exists(file)) {
        auto pool = db::connect(file.string());
        EXPECT_TRUE(pool);
        if (pool) deps.db = *pool;
      } else {
        deps.db = orlix::testing::open_migrated_database(file);
      }
      deps.recordings_dir = kept.dir.path() / "audio";
      deps.credentials = &kept.keyring;
      deps.sync_locks_dir = kept.dir.path() / "sync-locks";
      deps.clock = &clock_;
    });
    for (const auto& call : sign_in_calls(auth::testing::session_token(kServiceAccount, "sess_1"))) {
      EXPECT_EQ(app->call(call.command, call.args), call.reply);
    }
    return app;
  }

  // The sync_now of `device` sent, its answer not awaited.
  static void start_sync(TestApp& device) {
    device.core.dispatcher()->dispatch_or_answer(commands::Invocation{
        "sync_now", *json::parse_value(kSyncNowArgs), commands::Responder([](const commands::Response&) {}), {},
        "main"});
  }

  // Three times: `device` starts a sync, the request `method` `path` is held at the service, and the
  // application quits with it held; then it starts again. Each start checks what the quit left (`left`); a
  // failed check ends the quits, as the next run may never send the request to hold.
  void quit_three_times_while_held(std::unique_ptr<TestApp>& device, KeptDevice& kept, const std::string& method,
                                   const std::string& path, const std::function<void(TestApp&)>& left) {
    for (int quit = 1; quit <= 3; ++quit) {
      SCOPED_TRACE("quit " + std::to_string(quit));
      net::testing::TestGate& held = sync_.hold(method, path);
      start_sync(*device);
      held.wait_reached();
      device.reset();
      device = start_on(kept);
      left(*device);
      if (HasFailure()) break;
    }
    sync_.stop_holding(method, path);
  }
};

TEST_F(SyncRunShutdownTest, TheCoreEndsWhileASyncRunWaitsForItsPull) {
  switch_on(*a_);
  make_note(*a_, 1, "Harbour crane review");
  net::testing::TestGate& held = sync_.hold("POST", "/pull");
  auto answered = std::make_shared<std::atomic<bool>>(false);
  a_->core.dispatcher()->dispatch_or_answer(commands::Invocation{
      "sync_now", *json::parse_value(kSyncNowArgs),
      commands::Responder([answered](const commands::Response&) { answered->store(true); }), {}, "main"});
  held.wait_reached();
  auto ended = std::async(std::launch::async, [this] { a_.reset(); });
  // Bounded only so that a core whose end waits for the service fails here instead of hanging the run.
  const bool ended_while_held = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  held.open();
  ended.get();
  EXPECT_TRUE(ended_while_held) << "the core's end waited for the service's answer";
}

TEST_F(SyncRunShutdownTest, APushGivenUpAtEveryQuitGoesOutWithTheFirstRunAfterTheNextStart) {
  KeptDevice kept;
  auto device = start_on(kept);
  ASSERT_EQ(switch_sync_on(*device->handle.state, kept.keyring, kOwner, key_filled(3)), std::nullopt);
  make_note(*device, 1, "Harbour crane review");

  quit_three_times_while_held(device, kept, "POST", "/push", [this](TestApp& started) {
    // Due now, with no attempt counted and no error recorded.
    EXPECT_EQ(rows(started, "SELECT kind || '|' || attempts || '|' || COALESCE(last_error, '-') || '|' || "
                            "(next_attempt_at <= '" + db::format_stored_date_time(clock_.now()) +
                                "') FROM sync_outbox"),
              (std::vector<std::string>{"note|0|-|1"}));
  });
  const SyncSummary first = synced(*device);
  EXPECT_EQ(first.pushed, 1u) << "the first run after the start sends the change";
  EXPECT_EQ(first.pending, 0u);
  EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_outbox"), std::vector<std::string>{"0"});
  EXPECT_EQ(sync_.feed(kServiceAccount).size(), 1u);
}

TEST_F(SyncRunShutdownTest, AFirstDownloadGivenUpAtEveryQuitIsNoFailedBootstrap) {
  switch_on(*a_);
  make_note(*a_, 1, "Harbour crane review");
  ASSERT_EQ(synced(*a_).pushed, 1u);
  KeptDevice kept;
  auto device = start_on(kept);
  ASSERT_EQ(switch_sync_on(*device->handle.state, kept.keyring, kOwner, key_filled(3)), std::nullopt);

  quit_three_times_while_held(device, kept, "POST", "/pull", [this](TestApp& started) {
    EXPECT_EQ(rows(started, "SELECT state_key || '=' || state_value FROM sync_local_state WHERE state_key IN "
                            "('bootstrap_attempts', 'bootstrap_retry_at') ORDER BY state_key"),
              (std::vector<std::string>{"bootstrap_attempts=0", "bootstrap_retry_at=0"}))
        << "no failed attempt counted, no wait before the next try";
  });
  const SyncSummary first = synced(*device);
  EXPECT_EQ(first.pulled, 1u);
  EXPECT_EQ(rows(*device, "SELECT title FROM notes"), std::vector<std::string>{"Harbour crane review"});
}

}  // namespace
}  // namespace orlix::sync::testing
