// Two devices of one account converge through the fake sync service: each is a whole application core with its
// own database, folders, keyring and lock folder, signed in as the same user, with sync switched on through the
// engine's own steps. What one device makes reaches the other by sync_now on both, field for field; a title
// changed on both becomes one open conflict on the second; the service never sees a plaintext.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "auth_store/test_jwt.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "support/fake_sync_service.h"
#include "support/joined_rows.h"
#include "support/sync_device_setup.h"
#include "support/synced_columns.h"
#include "support/synced_note_fixture.h"
#include "support/test_app.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using orlix::testing::TestApp;

constexpr const char* kSyncNowArgs = R"({"expectedAuthGeneration":1})";

class SyncConvergenceTest : public ::testing::Test {
 protected:
  SyncConvergenceTest() : backend_url_("ORLIX_BACKEND_URL", sync_.base_url()) {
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

  // A meeting note with its recording, transcription and a tag; a task of the note; and the note's workout,
  // saved through the workout editor's command with one custom exercise.
  void make_on_a() {
    const std::string owner = kOwner;
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = 1,
              .owner = owner,
              .title = "Harbour crane review",
              .transcript = "The harbour crane budget was approved",
              .audio_path = a_->dir.path() / "audio" / "harbour.wav"})) {
      exec(*a_, statement.sql, statement.params);
    }
    for (const auto& statement :
         orlix::testing::tag_and_task_statements(1, owner, a_->handle.state->user().id)) {
      exec(*a_, statement.sql, statement.params);
    }
    ASSERT_TRUE(a_->call("save_note_workout", orlix::testing::quayside_workout_args(1)).starts_with("ok:"));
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

TEST_F(SyncConvergenceTest, WhatOneDeviceMakesReachesTheOtherAndConcurrentTitlesConflictOnTheSecond) {
  switch_on(*a_);
  switch_on(*b_);
  make_on_a();

  auto from_a = sync_now(*a_);
  ASSERT_TRUE(from_a.response.ok);
  EXPECT_EQ(from_a.workout_events_before_reply, 0u) << "pushing changes no local workout";
  auto to_b = sync_now(*b_);
  ASSERT_TRUE(to_b.response.ok);
  auto summary = json::from_text<SyncSummary>(to_b.response.body);
  ASSERT_TRUE(summary);
  EXPECT_GE(summary->pulled, 4u);
  EXPECT_EQ(summary->conflicts, 0u);
  EXPECT_TRUE(summary->fitness_changed);
  EXPECT_EQ(to_b.workout_events_before_reply, 1u);
  EXPECT_EQ(workout_events(*b_), 1u) << "once";

  for (const char* sql : orlix::testing::kSyncedColumnQueries) {
    SCOPED_TRACE(sql);
    const auto on_a = rows(*a_, sql);
    EXPECT_FALSE(on_a.empty());
    EXPECT_EQ(rows(*b_, sql), on_a);
  }

  // The same note renamed on both before either syncs: A's title reaches the service first.
  exec(*a_, "UPDATE notes SET title = 'Crane review (from A)'");
  exec(*b_, "UPDATE notes SET title = 'Crane review (from B)'");
  ASSERT_TRUE(sync_now(*a_).response.ok);
  auto on_b = sync_now(*b_);
  summary = json::from_text<SyncSummary>(on_b.response.body);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->conflicts, 1u);
  EXPECT_EQ(rows(*b_, "SELECT title FROM notes"), std::vector<std::string>{"Crane review (from B)"});
  EXPECT_EQ(rows(*b_, "SELECT kind || '|' || status FROM sync_conflicts"), std::vector<std::string>{"note|open"});
  EXPECT_EQ(rows(*b_, "SELECT COUNT(*) FROM sync_outbox o JOIN sync_entity_links l ON l.object_id = o.object_id "
                      "WHERE l.kind = 'note'"),
            std::vector<std::string>{"0"})
      << "the local change waits in the conflict, not in the outbox";

  ASSERT_TRUE(sync_now(*a_).response.ok);
  EXPECT_EQ(rows(*a_, "SELECT title FROM notes"), std::vector<std::string>{"Crane review (from A)"});
  EXPECT_EQ(rows(*a_, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});

  EXPECT_TRUE(sync_.plaintexts_never_seen({"Harbour crane review", "Crane review (from A)", "Crane review (from B)",
                                           "Summary of Harbour crane review",
                                           "The harbour crane budget was approved", "cranework",
                                           "Order the crane cables", orlix::testing::kQuaysideExercise}));
}

}  // namespace
}  // namespace orlix::sync::testing
