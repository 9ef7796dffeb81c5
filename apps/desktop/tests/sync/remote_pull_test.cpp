// The incremental pull against the fake sync service: page checks before anything is applied, ten pages per
// call, each committed with its cursor, records the store refuses kept as conflicts, fitness derivations
// rebuilt before the one acknowledgement, and the stored cursor kept ahead of the service's answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/remote_pull.h"
#include "sync/engine/sync_conflicts.h"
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

// A failure of the store itself (here a statement that fails while it runs, as a full disk or an I/O error
// would) is the database error and undoes its whole page; the pages before it stay applied with the cursor
// past them, so the next pull asks for the failed page again.
TEST_F(RemotePullTest, AStoreFailureUndoesItsPageAndKeepsThePagesBefore) {
  feed_project();
  feed_tasks(150);
  {
    auto conn = db().acquire();
    ASSERT_TRUE((**conn).execute_script(
        "CREATE TRIGGER fail_task BEFORE INSERT ON tasks WHEN NEW.title = 'Task 120' "
        "BEGIN SELECT json('disk full'); END"));
  }
  set_state("pull_cursor", "1");
  auto pulled = pull(1);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().code(), "database");
  EXPECT_EQ(tasks(), "100");  // tasks 2..101; nothing of the second page
  EXPECT_EQ(state_of("pull_cursor"), "101");
  EXPECT_TRUE(acknowledged().empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_conflicts"), "0");

  {
    auto conn = db().acquire();
    ASSERT_TRUE((**conn).execute_script("DROP TRIGGER fail_task"));
  }
  auto again = pull(101);
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(tasks(), "150");
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{1, 101, 101}));
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{151}));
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

// A record the local store refuses under a rule of its own that no settling covers: its writes are undone, it
// is kept as its object's open conflict, and the rest of its page and the pages after it are applied and
// acknowledged. Once the rule no longer stands in the way, taking the remote version applies it.
struct RefusingRule {
  const char* name;
  const char* create;
  const char* drop;
};

class RefusedRecordPullTest : public PullTest, public ::testing::WithParamInterface<RefusingRule> {};

TEST_P(RefusedRecordPullTest, IsKeptAsAConflictAndThePullGoesOn) {
  feed_project();
  feed_tasks(150);  // objects 2..151 at cursors 2..151
  {
    auto conn = db().acquire();
    ASSERT_TRUE((**conn).execute_script(GetParam().create));
  }
  set_state("pull_cursor", "1");
  auto pulled = engine::pull_remote_changes(context(), key(), 1, 1);
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(*pulled, (PullSummary{.pulled = 150, .conflicts = 1, .refused = 1, .caught_up = true}));
  EXPECT_EQ(tasks(), "149");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE title = 'Task 120'"), "0");
  EXPECT_EQ(state_of("pull_cursor"), "151");
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{151}));
  EXPECT_EQ(scalar("SELECT object_id || ' ' || kind || ' ' || local_revision || ' ' || remote_revision || ' ' || "
                   "status FROM sync_conflicts"),
            object_id(120) + " task 0 1 open");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_entity_links WHERE object_id = '" + object_id(120) + "'"), "0");

  auto conn = db().acquire();
  auto shown = engine::load_sync_conflict(**conn, kOwner, context().local_user_id, 1, clock_);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->local_document.has_value());
  ASSERT_TRUE(shown->remote_document.has_value());
  EXPECT_EQ((*shown->remote_document)["title"], "Task 120");

  ASSERT_TRUE((**conn).execute_script(GetParam().drop));
  auto taken = engine::take_remote_version(**conn, kOwner, context().local_user_id, 1, shown->local_snapshot_sha256,
                                           std::nullopt, clock_);
  ASSERT_TRUE(taken);
  EXPECT_EQ(tasks(), "150");
  EXPECT_EQ(scalar("SELECT status FROM sync_conflicts"), "resolved_remote");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedRecordPullTest,
    ::testing::Values(
        RefusingRule{"trigger",
                     "CREATE TRIGGER refuse_task BEFORE INSERT ON tasks WHEN NEW.title = 'Task 120' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                     "DROP TRIGGER refuse_task"},
        RefusingRule{"unique_index",
                     "CREATE UNIQUE INDEX one_of_two_tasks ON tasks (user_id) "
                     "WHERE title IN ('Task 119', 'Task 120')",
                     "DROP INDEX one_of_two_tasks"}),
    [](const ::testing::TestParamInfo<RefusingRule>& info) { return std::string(info.param.name); });

// A new revision of an object held here that the store refuses: the object keeps its local row and version,
// and the conflict holds both documents, so the user can keep either.
TEST_F(RemotePullTest, ARefusedRevisionOfAHeldObjectKeepsTheLocalOne) {
  feed_project();
  feed_tasks(2);  // objects 2 and 3
  ASSERT_TRUE(pull(1));
  {
    auto conn = db().acquire();
    ASSERT_TRUE((**conn).execute_script("CREATE TRIGGER refuse_rename BEFORE UPDATE ON tasks WHEN NEW.title = "
                                        "'Task 2 renamed' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  TaskDocument renamed = task_document();
  renamed.sync_id = object_id(2);
  renamed.note_sync_id.reset();
  renamed.title = "Task 2 renamed";
  sync_.append_change(kServiceAccount,
                      builder_.seal(header_for(SyncObjectKind::Task, renamed.sync_id, 2), json::to_text(renamed)));
  auto pulled = pull(3);
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(pulled->refused, 1u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE title = 'Task 2'"), "1");
  EXPECT_EQ(scalar("SELECT local_revision || ' ' || remote_revision FROM sync_conflicts WHERE object_id = '" +
                   object_id(2) + "'"),
            "1 2");
  EXPECT_EQ(state_of("pull_cursor"), "4");
  auto conn = db().acquire();
  auto shown = engine::load_sync_conflict(**conn, kOwner, context().local_user_id, 1, clock_);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->local_document.has_value());
  EXPECT_EQ((*shown->local_document)["title"], "Task 2");
  EXPECT_EQ((*shown->remote_document)["title"], "Task 2 renamed");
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
