// The incremental pull against the fake sync service: page checks before anything is applied, ten pages per
// call, fitness derivations rebuilt before the one acknowledgement, and the stored cursor kept ahead of the
// service's answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/remote_pull.h"
#include "sync/pull_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::PullSummary;

class RemotePullTest : public PullTest {
 protected:
  engine::EngineResult<PullSummary> pull(std::int64_t cursor) {
    return engine::pull_remote_changes(context(), key(), cursor, 1);
  }
};

// Every check of a page on its own, through the same function the pull and the bootstrap use.
TEST_F(RemotePullTest, APageFailingAnyCheckIsRefused) {
  struct Case {
    const char* name;
    std::function<void(PullResponse&)> change;
    bool accepted;
  };
  const auto changes = [this](std::vector<std::int64_t> cursors) {
    std::vector<CursorEnvelope> out;
    for (std::int64_t c : cursors) out.push_back(task_change(static_cast<int>(c), c));
    return out;
  };
  const Case cases[] = {
      {"three rising changes", [](PullResponse&) {}, true},
      {"protocol version 2", [](PullResponse& p) { p.protocol_version = 2; }, false},
      {"empty page, no more", [](PullResponse& p) { p = {1, {}, 10, false}; }, true},
      {"empty page announcing more", [](PullResponse& p) { p = {1, {}, 10, true}; }, false},
      {"empty page moving the cursor", [](PullResponse& p) { p = {1, {}, 11, false}; }, false},
      {"first cursor equal to the one asked for", [&](PullResponse& p) { p.changes = changes({10, 11, 12}); }, false},
      {"repeated cursor", [&](PullResponse& p) { p.changes = changes({11, 11, 12}); }, false},
      {"falling cursor", [&](PullResponse& p) { p.changes = changes({11, 13, 12}); }, false},
      {"next cursor past the last change", [](PullResponse& p) { p.next_cursor = 14; }, false},
      {"next cursor before the last change", [](PullResponse& p) { p.next_cursor = 11; }, false},
      {"100 changes", [&](PullResponse& p) {
         std::vector<std::int64_t> c(100);
         for (int i = 0; i < 100; ++i) c[i] = 11 + i;
         p.changes = changes(c);
         p.next_cursor = 110;
       }, true},
      {"101 changes", [&](PullResponse& p) {
         std::vector<std::int64_t> c(101);
         for (int i = 0; i < 101; ++i) c[i] = 11 + i;
         p.changes = changes(c);
         p.next_cursor = 111;
       }, false},
      {"24 MiB of ciphertext", [](PullResponse& p) {
         p.changes[0].envelope.payload.ciphertext = std::string(25'165'824 - 2, 'A');
         p.changes[1].envelope.payload.ciphertext = "A";
         p.changes[2].envelope.payload.ciphertext = "A";
       }, true},
      {"24 MiB and one byte of ciphertext", [](PullResponse& p) {
         p.changes[0].envelope.payload.ciphertext = std::string(25'165'824 - 1, 'A');
         p.changes[1].envelope.payload.ciphertext = "A";
         p.changes[2].envelope.payload.ciphertext = "A";
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PullResponse page{1, changes({11, 12, 13}), 13, true};
    c.change(page);
    const auto checked = engine::check_pulled_page(page, 10);
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!checked) {
      EXPECT_EQ(checked.error().code(), "invalid_response");
    }
  }
}

// A refused page, or one whose envelope does not open, applies nothing and is never acknowledged: the cursor
// stays before it, so the page comes again.
TEST_F(RemotePullTest, ARefusedPageIsNeitherAppliedNorAcknowledged) {
  struct Case {
    const char* name;
    std::function<std::vector<CursorEnvelope>()> changes;
    bool has_more;
  };
  const Case cases[] = {
      {"empty page announcing more", [] { return std::vector<CursorEnvelope>{}; }, true},
      {"cursor of the one asked for", [this] { return std::vector{task_change(1, 7), task_change(2, 8)}; }, false},
      {"an envelope that does not open", [this] {
         auto spoiled = task_change(2, 9);
         spoiled.envelope.payload.ciphertext = task_change(3, 9).envelope.payload.ciphertext;
         return std::vector{task_change(1, 8), spoiled};
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_state("pull_cursor", "7");
    const auto changes = c.changes();
    sync_.script("POST", "/pull", page_reply(changes, changes.empty() ? 7 : changes.back().cursor, c.has_more));
    auto pulled = pull(7);
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().code(), "invalid_response");
    EXPECT_EQ(tasks(), "0");
    EXPECT_EQ(state_of("pull_cursor"), "7");
    EXPECT_TRUE(acknowledged().empty());
  }
}

TEST_F(RemotePullTest, AnEmptyFeedAcknowledgesTheUnchangedCursor) {
  set_state("pull_cursor", "0");
  auto pulled = pull(7);
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(*pulled, (PullSummary{.caught_up = true}));
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(state_of("pull_cursor"), "7");
  EXPECT_EQ(sync_.device(kServiceAccount, context().device_id)->ack_cursor, 7);
}

// Ten pages of 100 per call: the first call stops at the 1000th change and says more waits; the next goes on.
TEST_F(RemotePullTest, ALongFeedIsPulledTenPagesAtATime) {
  feed_project();  // cursor 1, already held
  feed_tasks(1500);
  auto first = pull(1);
  ASSERT_TRUE(first) << first.error().code();
  EXPECT_EQ(*first, (PullSummary{.pulled = 1000, .caught_up = false}));
  EXPECT_EQ(tasks(), "1000");
  EXPECT_EQ(pulled_after().size(), 10u);
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{1001}));
  EXPECT_EQ(state_of("pull_cursor"), "1001");

  auto second = pull(1001);
  ASSERT_TRUE(second) << second.error().code();
  EXPECT_EQ(*second, (PullSummary{.pulled = 500, .caught_up = true}));
  EXPECT_EQ(tasks(), "1500");
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{1001, 1501}));
}

// The service acknowledging less than was sent is an invalid reply, but the cursor is already stored.
TEST_F(RemotePullTest, ASmallerAcknowledgementIsInvalidAfterTheCursorIsStored) {
  feed_project();
  feed_tasks(2);
  sync_.script("POST", "/ack", json_reply(200, R"({"protocolVersion":1,"ackCursor":2})"));
  auto pulled = pull(1);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().code(), "invalid_response");
  EXPECT_EQ(state_of("pull_cursor"), "3");
  EXPECT_EQ(tasks(), "2");
}

TEST_F(RemotePullTest, AcknowledgementRepliesAreChecked) {
  struct Case {
    const char* name;
    net::testing::TestHttpReply reply;
    const char* outcome;
  };
  const Case cases[] = {
      {"the cursor sent", json_reply(200, R"({"protocolVersion":1,"ackCursor":5})"), "ok"},
      {"a larger cursor", json_reply(200, R"({"protocolVersion":1,"ackCursor":9})"), "ok"},
      {"array form", json_reply(200, R"([1,5])"), "ok"},
      {"unknown keys", json_reply(200, R"({"protocolVersion":1,"ackCursor":5,"extra":true})"), "ok"},
      {"protocol version 2", json_reply(200, R"({"protocolVersion":2,"ackCursor":5})"), "invalid_response"},
      {"missing cursor", json_reply(200, R"({"protocolVersion":1})"), "invalid_response"},
      {"duplicate cursor", json_reply(200, R"({"protocolVersion":1,"ackCursor":5,"ackCursor":5})"),
       "invalid_response"},
      {"trailing text", json_reply(200, R"({"protocolVersion":1,"ackCursor":5} x)"), "invalid_response"},
      {"service unavailable", json_reply(503, "{}"), "service_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.script("POST", "/ack", c.reply);
    auto acked = engine::ack_cursor(context(), 5);
    EXPECT_EQ(acked ? std::string("ok") : std::string(acked.error().code()), c.outcome);
    EXPECT_EQ(state_of("pull_cursor"), "5");
  }

  engine::SyncContext unsigned_context = context();
  unsigned_context.client = context().client.without_identity();
  const std::size_t sent = bodies_to("/ack").size();
  auto refused = engine::ack_cursor(unsigned_context, 6);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "invalid_response");
  EXPECT_EQ(state_of("pull_cursor"), "6");
  EXPECT_EQ(bodies_to("/ack").size(), sent);
}

// Workouts in a page: personal records are rebuilt once, after the last page and before the acknowledgement,
// which here fails: the rebuild has already cleared the mark.
TEST_F(RemotePullTest, FitnessDerivationsAreRebuiltBeforeTheAcknowledgement) {
  WorkoutDocument workout = workout_document();
  workout.note_sync_id.reset();
  workout.sets.clear();
  PullResponse page{1, {}, 3, false};
  page.changes.push_back(project_change(2));
  page.changes.push_back({3, builder_.seal(header_for(SyncObjectKind::Workout, kWorkoutId), json::to_text(workout))});
  sync_.script("POST", "/pull", json_reply(200, json::to_text(page)));
  sync_.script("POST", "/ack", json_reply(503, "{}"));
  auto pulled = pull(1);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().code(), "service_unavailable");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM workout_sessions"), "1");
  EXPECT_EQ(state_of("fitness_derivations_dirty_v1"), "false");
  EXPECT_EQ(state_of("pull_cursor"), "3");
}

// A device that never pulled bootstraps: the changes go through the spool, which is gone at the end.
TEST_F(RemotePullTest, CursorZeroBootstraps) {
  feed_tasks(3);
  auto pulled = pull(0);
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(*pulled, (PullSummary{.pulled = 3, .caught_up = true}));
  EXPECT_EQ(tasks(), "3");
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(state_of("bootstrap_spool_manifest_v1"), "");
  EXPECT_FALSE(std::filesystem::exists(engine::bootstrap_spool_directory(context().data_folder, kOwner)));
}

}  // namespace
}  // namespace orlix::sync::testing
