// The push of the outbox against the fake sync service: sealing once and resending as stored, batching, the
// per-item reply, failures with their backoff, and documents refused before they are sent.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/json/convert.h"
#include "sync/domain/decoding.h"
#include "sync/domain/outbox.h"
#include "sync/engine/outbox_push.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using namespace std::chrono_literals;

class OutboxPushTest : public SyncEngineTest {
 protected:
  OutboxPushTest() {
    context_.emplace(open_context());
    sync_.add_device(kServiceAccount, {.device_id = context_->device_id,
                                       .public_key = context_->client.identity()->signing_key.public_key()});
    sync_.set_key_epoch(kServiceAccount, 1, commitment_of(key_, 1));
  }

  void exec(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = db().acquire();
    auto done = db::execute_bound(**conn, sql, params);
    ASSERT_TRUE(done) << sql << ": " << done.error().to_string();
  }
  // The first column, as text, of every row of `sql`.
  std::vector<std::string> column(std::string_view sql) {
    auto conn = db().acquire();
    auto rows = db::query_rows(**conn, sql, {});
    EXPECT_TRUE(rows) << sql;
    std::vector<std::string> out;
    for (const auto& row : rows ? *rows : std::vector<db::Row>{}) {
      auto v = db::read_field<std::optional<std::string>>(row, {}, "v");
      out.push_back(v && *v ? **v : "NULL");
    }
    return out;
  }
  // Tasks of the account titled `title`, queued by outbox preparation.
  void queue_tasks(int count, std::string_view title = "Call Lea") {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
         "INSERT INTO tasks (user_id, owner_key, title, created_at) "
         "SELECT ?, ?, ?, '2026-01-01T00:00:00+00:00' FROM n",
         {db::SqlValue(std::int64_t{count}), db::SqlValue(state().user().id), db::SqlValue(std::string(kOwner)),
          db::SqlValue(std::string(title))});
    prepare();
  }
  // Queues what changed since the last preparation; the new rows are due on the test's clock, which stands
  // in the past.
  void prepare() {
    {
      auto conn = db().acquire();
      ASSERT_TRUE(domain::prepare_outbox(**conn, kOwner, state().user().id, {.clock = &clock_}));
    }
    exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00' WHERE envelope_json IS NULL");
  }
  engine::EngineResult<std::uint64_t> push(std::uint32_t epoch = 1) {
    auto pushed = engine::push_outbox(*context_, key_, epoch);
    if (!pushed) return pushed.error();
    return pushed->accepted;
  }
  // "attempts|last_error|prepared" of every outbox row, by id.
  std::vector<std::string> outbox() {
    return column("SELECT attempts || '|' || COALESCE(last_error, '-') || '|' || (envelope_json IS NOT NULL) AS v "
                  "FROM sync_outbox ORDER BY id");
  }
  std::vector<std::string> envelopes() { return column("SELECT envelope_json AS v FROM sync_outbox ORDER BY id"); }

  RootKey key_ = key_filled(7);
  std::optional<engine::SyncContext> context_;
};

TEST_F(OutboxPushTest, AcceptedObjectsLeaveTheOutboxAndReachTheFeedSealed) {
  ASSERT_EQ(*push(), 0u);
  EXPECT_EQ(requests_to("POST", "/push"), 0u);

  queue_tasks(3);
  ASSERT_EQ(*push(), 3u);
  EXPECT_EQ(requests_to("POST", "/push"), 1u);
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(column("SELECT last_synced_revision || '/' || local_revision AS v FROM sync_entity_links"),
            (std::vector<std::string>(3, "1/1")));
  const auto feed = sync_.feed(kServiceAccount);
  ASSERT_EQ(feed.size(), 3u);
  for (const auto& change : feed) {
    const SyncHeader& header = change.envelope.header;
    EXPECT_EQ(header.base_revision, 0u);
    EXPECT_EQ(header.revision, 1u);
    EXPECT_EQ(header.device_id, context_->device_id);
    auto opened = key_.decrypt(header, change.envelope.payload);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(domain::decode_remote_plaintext(header, std::string(opened->begin(), opened->end())));
  }
  EXPECT_TRUE(sync_.plaintexts_never_seen({"Call Lea"}));
}

TEST_F(OutboxPushTest, AFailedRecordingOfAnAcceptedBatchResendsTheSameEnvelopes) {
  queue_tasks(2);
  exec("CREATE TRIGGER refuse_ack BEFORE DELETE ON sync_outbox BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(push().error().code(), "database");
  const auto stored = envelopes();
  EXPECT_EQ(outbox(), (std::vector<std::string>(2, "0|-|1")));
  const auto accepted = sync_.feed(kServiceAccount);
  ASSERT_EQ(accepted.size(), 2u);

  exec("DROP TRIGGER refuse_ack");
  ASSERT_EQ(*push(), 2u);
  EXPECT_TRUE(outbox().empty());
  const auto sent = sync_.requests();
  ASSERT_EQ(requests_to("POST", "/push"), 2u);
  auto first = json::from_text<PushRequest>(sent[sent.size() - 2].body);
  auto second = json::from_text<PushRequest>(sent.back().body);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->idempotency_key, second->idempotency_key);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(json::to_text(second->items[i]), stored[i]);
  // Already applied: the feed still holds the first copies at their cursors, one per object.
  const auto feed = sync_.feed(kServiceAccount);
  ASSERT_EQ(feed.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(feed[i].cursor, accepted[i].cursor);
}

// The rows of a batch are written together, and committed before the batch goes out: while the request is
// held, another connection reads every envelope it carries as stored, and can write, so a crash then loses
// nothing and the next push resends the same envelopes.
TEST_F(OutboxPushTest, ABatchGoesOutOnlyOnceItsRowsAreCommitted) {
  queue_tasks(150);
  auto& held = sync_.hold("POST", "/push");
  std::optional<engine::EngineResult<std::uint64_t>> pushed;
  std::thread pushing([&] { pushed.emplace(push()); });
  held.wait_reached();
  const auto sent = sync_.requests();
  ASSERT_FALSE(sent.empty());
  auto request = json::from_text<PushRequest>(sent.back().body);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->items.size(), engine::kMaxPushBatchItems);
  const auto stored = envelopes();
  ASSERT_EQ(stored.size(), 150u);
  for (std::size_t i = 0; i < request->items.size(); ++i) EXPECT_EQ(json::to_text(request->items[i]), stored[i]);
  exec("UPDATE tasks SET title = 'Call Lea back' WHERE id = 1");
  held.open();
  pushing.join();
  ASSERT_TRUE(pushed && *pushed) << (pushed ? pushed->error().code() : "no result");
  EXPECT_EQ(**pushed, 150u);
  EXPECT_EQ(sync_.feed(kServiceAccount).size(), 150u);
}

TEST_F(OutboxPushTest, AFailedRequestMarksEveryItemWithItsCode) {
  struct Case {
    const char* name;
    net::testing::TestHttpReply reply;
    std::string_view code;
  };
  const Case cases[] = {
      {"unavailable", json_reply(503, R"({"error":"busy","message":"busy"})"), "service_unavailable"},
      {"rate limited", {.status = 429, .headers = {{"Retry-After", "60"}}, .body = "{}"}, "rate_limited"},
      {"unreadable", json_reply(200, R"({"protocolVersion":1})"), "invalid_response"},
  };
  queue_tasks(2);
  int attempts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00'");
    sync_.script("POST", "/push", c.reply);
    EXPECT_EQ(push().error().code(), c.code);
    ++attempts;
    EXPECT_EQ(outbox(), (std::vector<std::string>(2, std::to_string(attempts) + "|" + std::string(c.code) + "|1")));
  }
  // The retry waits 2^attempts seconds plus the row's own spread.
  const auto ids = column("SELECT CAST(id AS TEXT) AS v FROM sync_outbox ORDER BY id");
  const auto due = column("SELECT next_attempt_at AS v FROM sync_outbox ORDER BY id");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(due[i], db::format_stored_date_time(clock_.now() + 8s + std::chrono::milliseconds(std::stoll(ids[i]) % 1000)));
  }
  EXPECT_EQ(*push(), 0u);  // nothing is due yet

  exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00'");
  sync_.drop_mid_body("POST", "/push", 4096);
  EXPECT_EQ(push().error().code(), "offline");
  EXPECT_EQ(outbox(), (std::vector<std::string>(2, "4|offline|1")));
}

TEST_F(OutboxPushTest, EnvelopesAtAnotherKeyEpochAreRefusedWhole) {
  queue_tasks(2);
  EXPECT_EQ(push(2).error().code(), "server_conflict");
  EXPECT_EQ(outbox(), (std::vector<std::string>(2, "1|server_conflict|1")));
  EXPECT_TRUE(sync_.feed(kServiceAccount).empty());
}

TEST_F(OutboxPushTest, AnInconsistentReplyLeavesTheRowsDueAndPrepared) {
  queue_tasks(2);
  const auto objects = column("SELECT object_id AS v FROM sync_outbox ORDER BY id");
  auto applied = [](const std::string& id, int cursor) {
    return R"({"applied":{"object_id":")" + id + R"(","cursor":)" + std::to_string(cursor) + "}}";
  };
  const std::string replies[] = {
      R"({"protocolVersion":1,"latestCursor":5,"results":[)" + applied(objects[0], 1) + "]}",
      R"({"protocolVersion":1,"latestCursor":5,"results":[)" + applied(objects[1], 1) + "," + applied(objects[0], 2) + "]}",
      R"({"protocolVersion":1,"latestCursor":5,"results":[)" + applied(objects[0], 0) + "," + applied(objects[1], 2) + "]}",
      R"({"protocolVersion":1,"latestCursor":1,"results":[)" + applied(objects[0], 1) + "," + applied(objects[1], 2) + "]}",
      R"({"protocolVersion":2,"latestCursor":5,"results":[)" + applied(objects[0], 1) + "," + applied(objects[1], 2) + "]}",
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    sync_.script("POST", "/push", json_reply(200, reply));
    EXPECT_EQ(push().error().code(), "invalid_response");
    EXPECT_EQ(outbox(), (std::vector<std::string>(2, "0|-|1")));
  }
}

TEST_F(OutboxPushTest, AConflictKeepsTheRowPreparedWithItsFirstBackoff) {
  queue_tasks(1);
  const std::string object_id = column("SELECT object_id AS v FROM sync_outbox").front();
  // The service already holds revision 3 of the object from another device.
  ASSERT_EQ(*push(), 1u);
  auto held = sync_.feed(kServiceAccount).front().envelope;
  held.header.revision = 3;
  held.payload.ciphertext_sha256 = std::string(64, 'b');
  sync_.append_change(kServiceAccount, held);
  exec("UPDATE tasks SET title = 'Call Lea twice'");
  prepare();

  EXPECT_EQ(*push(), 0u);
  EXPECT_EQ(outbox(), std::vector<std::string>{"1|conflict|1"});
  const std::string id = column("SELECT CAST(id AS TEXT) AS v FROM sync_outbox").front();
  EXPECT_EQ(column("SELECT next_attempt_at AS v FROM sync_outbox").front(),
            db::format_stored_date_time(clock_.now() + 2s + std::chrono::milliseconds(std::stoll(id) % 1000)));
  EXPECT_EQ(sync_.feed(kServiceAccount).front().envelope.header.revision, 3u);
  EXPECT_EQ(column("SELECT CAST(COUNT(*) AS TEXT) AS v FROM sync_conflicts").front(), "0");
}

// What a conflict with a version the service holds does to the row, by what this device knows of that
// version. Task synced at revision 1 (cursor 1), edited here since (revision 2); the service answers that it
// holds `server_revision` at `cursor`.
struct ConflictCase {
  const char* name;
  std::int64_t pull_cursor;
  std::int64_t server_revision;
  std::int64_t cursor;
  enum class Waiting { Nothing, OpenConflict, ReferenceToIt } waiting;
  const char* outbox_after;   // "attempts|last_error|prepared|revision"
  const char* link_after;     // "synced revision|synced digest known"
};

const ConflictCase kConflictCases[] = {
    // Pulled past, never synced: set aside when it was pulled. Queued again on top of it, due now.
    {"VersionThePullWentPastUnreadIsSentOver", 2, 3, 2, ConflictCase::Waiting::Nothing, "0|-|0|4", "3|0"},
    // Not pulled yet: a concurrent edit the next pull decides about.
    {"VersionNotPulledYetWaitsForThePull", 1, 3, 2, ConflictCase::Waiting::Nothing, "1|conflict|1|2", "1|1"},
    {"VersionThePullTookWaitsForThePull", 2, 1, 1, ConflictCase::Waiting::Nothing, "1|conflict|1|2", "1|1"},
    {"AnOpenConflictStaysTheUsers", 2, 3, 2, ConflictCase::Waiting::OpenConflict, "1|conflict|1|2", "1|1"},
    {"AReferenceWaitingForTheObjectWaitsForThePull", 2, 3, 2, ConflictCase::Waiting::ReferenceToIt,
     "1|conflict|1|2", "1|1"},
};

TEST_F(OutboxPushTest, AConflictIsSentOverOnlyWhenThePullWentPastItsVersionUnread) {
  for (const ConflictCase& c : kConflictCases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM sync_outbox");
    exec("DELETE FROM sync_conflicts");
    exec("DELETE FROM sync_unresolved_references");
    exec("DELETE FROM sync_entity_links");
    exec("DELETE FROM tasks");
    queue_tasks(1);
    const std::string object_id = column("SELECT object_id AS v FROM sync_outbox").front();
    exec("UPDATE sync_entity_links SET last_synced_revision = 1, local_revision = 2, "
         "synced_plaintext_sha256 = ? WHERE object_id = ?",
         {db::SqlValue(std::string(64, 'a')), db::SqlValue(object_id)});
    exec("UPDATE sync_outbox SET revision = 2");
    set_state("pull_cursor", std::to_string(c.pull_cursor));
    if (c.waiting == ConflictCase::Waiting::OpenConflict) {
      exec("INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
           "local_document_json, remote_document_json, remote_header_json, status, created_at) "
           "VALUES (?, ?, 'task', 2, 3, '{}', '{}', '{}', 'open', '2026-01-01T00:00:00Z')",
           {db::SqlValue(std::string(kOwner)), db::SqlValue(object_id)});
    }
    if (c.waiting == ConflictCase::Waiting::ReferenceToIt) {
      exec("INSERT INTO sync_unresolved_references (account_scope, kind, local_id, field, object_id) "
           "VALUES (?, 'task', 999, 'note_id', ?)",
           {db::SqlValue(std::string(kOwner)), db::SqlValue(object_id)});
    }
    sync_.script("POST", "/push",
                 json_reply(200, R"({"protocolVersion":1,"latestCursor":5,"results":[{"conflict":{"object_id":")" +
                                     object_id + R"(","cursor":)" + std::to_string(c.cursor) +
                                     R"(,"server_revision":)" + std::to_string(c.server_revision) + "}}]}"));

    EXPECT_EQ(*push(), 0u);
    EXPECT_EQ(column("SELECT attempts || '|' || COALESCE(last_error, '-') || '|' || (envelope_json IS NOT NULL) "
                     "|| '|' || revision AS v FROM sync_outbox"),
              std::vector<std::string>{c.outbox_after});
    EXPECT_EQ(column("SELECT last_synced_revision || '|' || (synced_plaintext_sha256 IS NOT NULL) AS v "
                     "FROM sync_entity_links"),
              std::vector<std::string>{c.link_after});
  }
}

TEST_F(OutboxPushTest, AnObjectQueuedOverAVersionThePullWentPastGoesOnTopOfIt) {
  queue_tasks(1);
  ASSERT_EQ(*push(), 1u);
  // Another device's revision 3, sealed under a key this device no longer holds, which its pull went past.
  auto unreadable = sync_.feed(kServiceAccount).front().envelope;
  unreadable.header.revision = 3;
  unreadable.payload.ciphertext_sha256 = std::string(64, 'b');
  sync_.append_change(kServiceAccount, unreadable);
  set_state("pull_cursor", "2");
  exec("UPDATE tasks SET title = 'Call Lea twice'");
  prepare();

  ASSERT_TRUE(push());
  EXPECT_EQ(*push(), 1u);
  EXPECT_EQ(outbox(), std::vector<std::string>{});
  const SyncHeader sent = sync_.feed(kServiceAccount).back().envelope.header;
  EXPECT_EQ(sent.base_revision, 3u);
  EXPECT_EQ(sent.revision, 4u);
}

TEST_F(OutboxPushTest, StoredEnvelopesAreReusedOnlyWhileTheyFit) {
  queue_tasks(3);
  sync_.script("POST", "/push", json_reply(503, "{}"));
  ASSERT_FALSE(push());
  const auto sealed = envelopes();
  // One row keeps its pair, one has lost its envelope, one holds damaged JSON.
  exec("UPDATE sync_outbox SET envelope_json = NULL WHERE id = (SELECT MIN(id) + 1 FROM sync_outbox)");
  exec("UPDATE sync_outbox SET envelope_json = '{' WHERE id = (SELECT MAX(id) FROM sync_outbox)");
  exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00'");
  sync_.script("POST", "/push", json_reply(503, "{}"));
  ASSERT_FALSE(push());
  const auto resealed = envelopes();
  EXPECT_EQ(resealed[0], sealed[0]);
  EXPECT_NE(resealed[1], sealed[1]);
  EXPECT_NE(resealed[2], "{");
  // The two reset rows started over before failing again.
  EXPECT_EQ(outbox(), (std::vector<std::string>{"2|service_unavailable|1", "1|service_unavailable|1",
                                                "1|service_unavailable|1"}));

  // A key rotation makes every stored envelope unfit: all are sealed again at the new epoch.
  sync_.set_key_epoch(kServiceAccount, 2, commitment_of(key_, 2));
  exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00'");
  ASSERT_EQ(*push(2), 3u);
  for (const auto& change : sync_.feed(kServiceAccount)) EXPECT_EQ(change.envelope.header.key_epoch, 2u);
}

// A run seals each document as it queues it; the push then sends the row as stored, without composing it
// again: the document as it was recorded at that revision, even when the row changed in between.
TEST_F(OutboxPushTest, ARowSealedAsItWasQueuedGoesOutAsStored) {
  exec("INSERT INTO tasks (user_id, owner_key, title, created_at) VALUES (?, ?, 'Call Lea', "
       "'2026-01-01T00:00:00+00:00')",
       {db::SqlValue(state().user().id), db::SqlValue(std::string(kOwner))});
  {
    auto conn = db().acquire();
    ASSERT_TRUE(domain::prepare_outbox(**conn, kOwner, state().user().id,
                                       {.clock = &clock_, .seal = engine::sealer_for_queueing(*context_, key_, 1)}));
  }
  exec("UPDATE sync_outbox SET next_attempt_at = '2000-01-01T00:00:00+00:00'");
  const auto stored = envelopes();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_NE(stored[0], "NULL") << "sealed when queued";
  exec("UPDATE tasks SET title = 'Call Max'");

  ASSERT_EQ(*push(), 1u);
  const auto feed = sync_.feed(kServiceAccount);
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(json::to_text(feed[0].envelope), stored[0]);
  EXPECT_EQ(feed[0].envelope.header.revision, 1u);
  auto opened = key_.decrypt(feed[0].envelope.header, feed[0].envelope.payload);
  ASSERT_TRUE(opened);
  const std::string plaintext(opened->begin(), opened->end());
  EXPECT_NE(plaintext.find("Call Lea"), std::string::npos) << plaintext;
  // The edit is the next revision's, queued by the next preparation.
  prepare();
  ASSERT_EQ(*push(), 1u);
  EXPECT_EQ(sync_.feed(kServiceAccount).back().envelope.header.revision, 2u);
}

TEST_F(OutboxPushTest, RowsWithoutALinkOrSupersededAreDroppedAndAtMostFiveHundredAreExamined) {
  queue_tasks(1);
  exec("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, attempts, next_attempt_at, created_at, "
       "updated_at) SELECT account_scope, object_id, kind, 0, 0, next_attempt_at, created_at, updated_at "
       "FROM sync_outbox");
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
       "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, attempts, next_attempt_at, created_at, "
       "updated_at) SELECT ?, printf('01953f10-0000-7000-8000-%012d', i), 'task', 1, 0, "
       "'2000-01-01T00:00:00+00:00', '2000-01-01T00:00:00+00:00', '2000-01-01T00:00:00+00:00' FROM n",
       {db::SqlValue(std::string(kOwner))});
  // 501 rows: the task's, its superseded revision 0 and 499 without a link; the last waits for the next run.
  ASSERT_EQ(*push(), 1u);
  EXPECT_EQ(outbox().size(), 1u);
  EXPECT_EQ(*push(), 0u);
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(requests_to("POST", "/push"), 1u);
}

TEST_F(OutboxPushTest, ARequestHoldsAtMostAHundredEnvelopes) {
  queue_tasks(101);
  ASSERT_EQ(*push(), 101u);
  std::vector<std::size_t> sizes;
  for (const auto& request : sync_.requests()) {
    if (request.path == "/api/v1/sync/push") sizes.push_back(json::from_text<PushRequest>(request.body)->items.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 1}));
}

TEST_F(OutboxPushTest, DocumentsNoDeviceCouldTakeFailTheirRowOnly) {
  // A workout whose set names an exercise row that is gone cannot be composed.
  const db::SqlValue user(state().user().id), owner{std::string(kOwner)};
  exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) "
       "VALUES (900, 'Sled push', 'legs', 1, ?, ?, '2026-01-01T00:00:00+00:00')",
       {user, owner});
  exec("INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) "
       "VALUES (901, ?, ?, 'strength', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')",
       {user, owner});
  exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at) "
       "VALUES (902, 901, 900, 1, '2026-01-01T00:00:00+00:00')");
  queue_tasks(1, "   ");  // and a blank task title, which every receiver refuses
  {
    auto conn = db().acquire();
    for (std::string_view sql : {"PRAGMA foreign_keys = OFF", "DELETE FROM exercises WHERE id = 900",
                                 "PRAGMA foreign_keys = ON"}) {
      ASSERT_TRUE(db::execute_bound(**conn, sql, {})) << sql;
    }
  }
  queue_tasks(1);
  // The good task and the exercise's deletion go; the workout and the blank task wait as failed.
  ASSERT_EQ(*push(), 2u);
  EXPECT_EQ(column("SELECT kind || '|' || attempts || '|' || last_error || '|' || (envelope_json IS NULL) AS v "
                   "FROM sync_outbox ORDER BY kind"),
            (std::vector<std::string>{"task|1|invalid_document|1", "workout|1|invalid_document|1"}));
  EXPECT_EQ(sync_.feed(kServiceAccount).size(), 2u);
}

}  // namespace
}  // namespace orlix::sync::testing
