// Two devices of one account and the fake sync service between them, for the tests of what sync does with what
// both make: each device is a whole application core with its own database, folders, keyring and lock folder,
// signed in as the same user; switch_on gives it the account's key and switches sync on through the engine's
// own steps. The devices and the service share one manual clock.
//   class MyTest : public TwoSyncDevicesTest {};
//   switch_on(*a_); switch_on(*b_); exec(*a_, "UPDATE ..."); sync_now(*a_); sync_now(*b_);
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth_store/test_jwt.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/json/convert.h"
#include "support/fake_sync_service.h"
#include "support/joined_rows.h"
#include "support/sync_device_setup.h"
#include "support/synced_note_fixture.h"
#include "support/test_app.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {

using orlix::testing::TestApp;

class TwoSyncDevicesTest : public ::testing::Test {
 protected:
  static constexpr const char* kSyncNowArgs = R"({"expectedAuthGeneration":1})";

  TwoSyncDevicesTest() : backend_url_("ORLIX_BACKEND_URL", sync_.base_url()) {
    a_ = make_device();
    b_ = make_device();
  }

  std::unique_ptr<TestApp> make_device() {
    auto app = std::make_unique<TestApp>([this](app::AppStateDeps& deps) { deps.clock = &clock_; });
    for (const auto& call : sign_in_calls(auth::testing::session_token(kServiceAccount, "sess_1"))) {
      EXPECT_EQ(app->call(call.command, call.args), call.reply);
    }
    return app;
  }

  // The account's root key in the device's keyring, the device registered at the realm's epoch (the first
  // device creates the realm), and sync switched on.
  void switch_on(TestApp& device) {
    const auto failed = switch_sync_on(*device.handle.state, device.fakes.credentials, kOwner, key_filled(3));
    ASSERT_FALSE(failed) << *failed;
  }

  // A meeting note with its recording and transcription, `id` being all three rows' id.
  static void make_note(TestApp& device, std::int64_t id, const std::string& title) {
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = id, .owner = kOwner, .title = title, .transcript = "Said about " + title,
              .audio_path = device.dir.path() / "audio" / (title + ".wav")})) {
      exec(device, statement.sql, statement.params);
    }
  }
  static void exec(TestApp& device, std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = device.handle.state->db()->acquire();
    auto done = db::execute_bound(**conn, sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
  // Every row of `sql`, its columns joined by "|".
  static std::vector<std::string> rows(TestApp& device, std::string_view sql) {
    auto conn = device.handle.state->db()->acquire();
    return orlix::testing::joined_rows(**conn, sql);
  }

  // sync_now on `device`; with the number of "workouts-updated" events emitted before the reply.
  struct SyncNowReply {
    commands::Response response;
    std::size_t workout_events_before_reply = 0;
  };
  SyncNowReply sync_now(TestApp& device) {
    device.events.clear();
    std::promise<SyncNowReply> answered;
    auto reply = answered.get_future();
    device.core.dispatcher()->dispatch_or_answer(commands::Invocation{
        "sync_now", *json::parse_value(kSyncNowArgs),
        commands::Responder([&answered, &device](commands::Response r) {
          std::size_t events = 0;
          for (const auto& event : device.events.events()) events += event.name == "workouts-updated";
          answered.set_value({std::move(r), events});
        }),
        {}, "main"});
    auto got = reply.get();
    EXPECT_TRUE(got.response.ok) << got.response.body;
    return got;
  }
  // The summary of a sync_now that answered; a failed one fails the test and gives an empty summary.
  SyncSummary synced(TestApp& device) {
    auto reply = sync_now(device);
    auto summary = json::from_text<SyncSummary>(reply.response.body);
    EXPECT_TRUE(reply.response.ok && summary) << reply.response.body;
    return summary && reply.response.ok ? *summary : SyncSummary{};
  }
  std::size_t workout_events(TestApp& device) {
    std::size_t events = 0;
    for (const auto& event : device.events.events()) events += event.name == "workouts-updated";
    return events;
  }

  time::testing::ManualClock clock_ = auth::testing::clock_at_now();
  orlix::testing::FakeSyncService sync_{clock_};
  orlix::testing::ScopedEnv backend_url_;
  std::unique_ptr<TestApp> a_;
  std::unique_ptr<TestApp> b_;
};

}  // namespace orlix::sync::testing
