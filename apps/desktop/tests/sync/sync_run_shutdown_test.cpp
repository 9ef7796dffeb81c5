// The core ends while a sync run still waits for the service, as when the user quits during a sync: the core's
// end does not wait for the service's answer, and nothing of the run outlives what it uses (the sanitizers
// would report it). A request given up that way is no failed attempt: a device quit again and again while its
// push (or its first download) is held keeps its change due, and the first run after the next start sends it;
// a recording whose audio upload was given up keeps its state, and the first run after the start uploads it.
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
#include "support/fake_object_store.h"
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
  static void start_sync(TestApp& device) { (void)device.send("sync_now", kSyncNowArgs); }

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

// The audio upload of a run the user started waits, for the service's upload session or for the storage's
// answer to a part, when the application quits: the core's end waits for neither, the upload given up is no
// failed attempt (the recording keeps the state it had, the transfer no attempt and no error), and the first run
// the user starts after the next start uploads the audio.
TEST_F(SyncRunShutdownTest, AnAudioUploadGivenUpAtTheQuitIsUploadedByTheFirstRunAfterTheNextStart) {
  std::string why;
  auto store = orlix::testing::FakeObjectStore::start(&why);
  if (!store) GTEST_SKIP() << why;
  store->trust_in_this_process();
  sync_.use_object_store(store.get());
  struct Case {
    const char* held;
    std::function<net::testing::TestGate&()> hold;
    std::function<void()> stop_holding;
  };
  const Case cases[] = {
      {"the service's upload session",
       [this]() -> net::testing::TestGate& { return sync_.hold("POST", "/assets/uploads"); },
       [this] { sync_.stop_holding("POST", "/assets/uploads"); }},
      {"the storage's answer to a part", [&store]() -> net::testing::TestGate& { return store->hold("PUT"); },
       [&store] { store->stop_holding("PUT"); }},
  };
  const std::string wav = "RIFF\x24\x00\x00\x00WAVEfmt the words of the crane meeting";
  std::int64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    ++id;
    const std::string recording_id = std::to_string(id);
    KeptDevice kept;
    auto device = start_on(kept);
    ASSERT_EQ(switch_sync_on(*device->handle.state, kept.keyring, kOwner, key_filled(3)), std::nullopt);
    const auto audio = kept.dir.path() / "audio" / ("crane-" + recording_id + ".wav");
    orlix::testing::write_file(audio, wav);
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = id, .owner = kOwner, .title = "Harbour crane review", .transcript = "Said about cranes",
              .audio_path = audio, .audio_bytes = static_cast<std::int64_t>(wav.size())})) {
      exec(*device, statement.sql, statement.params);
    }
    exec(*device,
         "INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (?1, ?1, ?1, "
         "'2023-11-10T09:00:00+00:00')",
         {db::SqlValue(id)});
    ASSERT_EQ(device->call("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})").substr(0, 3),
              "ok:");

    net::testing::TestGate& held = c.hold();
    start_sync(*device);
    held.wait_reached();
    auto ended = std::async(std::launch::async, [&device] { device.reset(); });
    // Bounded only so that a core whose end waits for the answer fails here instead of hanging the run.
    const bool ended_while_held = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    c.stop_holding();
    held.open();
    ended.get();
    EXPECT_TRUE(ended_while_held) << "the core's end waited for the answer";

    device = start_on(kept);
    EXPECT_EQ(rows(*device, "SELECT r.sync_asset_state || '|' || t.attempts || '|' || COALESCE(t.last_error, '-') "
                            "FROM recordings r JOIN sync_asset_transfers t ON t.recording_id = r.id WHERE r.id = " +
                                recording_id),
              std::vector<std::string>{"local_only|0|-"})
        << "the state it had before, no attempt counted, no error recorded";
    const SyncSummary first = synced(*device);
    EXPECT_EQ(first.audio_uploaded, 1u) << "the first run after the start uploads the audio";
    EXPECT_EQ(first.audio_failed, 0u);
    EXPECT_EQ(rows(*device, "SELECT sync_asset_state || '|' || (remote_asset_id IS NOT NULL) FROM recordings "
                            "WHERE id = " + recording_id),
              std::vector<std::string>{"local_and_remote|1"});
  }
  EXPECT_EQ(sync_.completed_assets(kServiceAccount).size(), 2u);
}

}  // namespace
}  // namespace orlix::sync::testing
