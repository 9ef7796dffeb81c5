/*
 * Takes outbox rows through the steps of a push: picking the next due row, storing its prepared
 * envelope, then resetting it, marking it failed with a growing delay, or applying a reply of
 * acknowledgements and failures. Rows are queued through entity links, and all steps share one
 * connection and one manual clock, so a waiting row comes due only when a test advances the clock
 * or a step rewrites its time. Expected states are read from the tables with SQL, next to the
 * repository's own answers.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "orlix/db/repository/sync_local.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;
using testing::outcome;
using testing::rows;
using testing::value;

constexpr std::string_view kScope = "auth:https://issuer:user_1";
constexpr std::string_view kOtherScope = "local:default";
// Raised when a step would change a row that already holds a key or an envelope;
// reset_prepared_envelope is the way to clear them.
constexpr std::string_view kImmutable = "Database error: Custom Error: sync outbox envelope is immutable once prepared";

class OutboxPushStepsTest : public ::testing::Test {
 protected:
  // A link of a new note at `revision` with one queued row; returns the row id.
  std::int64_t queue(std::int64_t local_id, std::string_view scope = kScope) {
    // Making the link queues nothing, so the outbox row comes from the explicit enqueue, at the
    // revision the link holds.
    auto link = sync_.ensure_entity_link(conn_, scope, "note", local_id);
    EXPECT_TRUE(link) << outcome(link);
    EXPECT_TRUE(sync_.enqueue_outbox_on(conn_, *link, clock_.now()));
    return last_id();
  }
  // Another queued row of the same object at `revision`.
  std::int64_t queue_revision(const sync_entity_link::Model& link, std::int64_t revision) {
    // Only this copy is raised; the stored link keeps its local_revision, so several revisions can
    // be queued from one link.
    auto at_revision = link;
    at_revision.local_revision = revision;
    EXPECT_TRUE(sync_.enqueue_outbox_on(conn_, at_revision, clock_.now()));
    return last_id();
  }
  // Takes the largest id for the row just queued, so it has to be called before another row is
  // inserted.
  std::int64_t last_id() { return std::stoll(value(conn_, "SELECT MAX(id) FROM sync_outbox")); }
  // Both the result and the optional inside it are dereferenced unchecked, so the link must
  // already exist in kScope.
  sync_entity_link::Model link_of(std::int64_t local_id) {
    return **sync_.find_link_by_local_id(conn_, kScope, "note", local_id);
  }
  // Returns the id of the first due row whose id is greater than `after`. Passing the last id seen
  // therefore walks on through the queue.
  std::optional<std::int64_t> next_due(std::int64_t after, std::string_view scope = kScope) {
    auto item = sync_.next_due_outbox_item(conn_, scope, after);
    EXPECT_TRUE(item) << outcome(item);
    return *item ? std::optional<std::int64_t>((*item)->id) : std::nullopt;
  }
  // "key|envelope|attempts|next_attempt_at|last_error" of row `id`.
  std::string row(std::int64_t id) {
    // In SQL, joining NULL with || makes the whole string NULL, so each nullable column needs its
    // COALESCE.
    return value(conn_, fmt::format("SELECT COALESCE(idempotency_key, 'NULL') || '|' || "
                                    "COALESCE(envelope_json, 'NULL') || '|' || attempts || '|' || next_attempt_at "
                                    "|| '|' || COALESCE(last_error, 'NULL') FROM sync_outbox WHERE id = {}",
                                    id));
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  LocalSyncRepository sync_{clock_};
};

TEST_F(OutboxPushStepsTest, DueRowsAreWalkedByIdWithinTheScope) {
  const std::int64_t first = queue(1);
  const std::int64_t later = queue(2);
  queue(3, kOtherScope);
  const std::int64_t last = queue(4);
  // Puts the second row half a second ahead of the clock, so the walk has to step over it and
  // still reach the last one.
  testing::exec(conn_, fmt::format("UPDATE sync_outbox SET next_attempt_at = '2026-07-19T08:00:00.500+00:00' "
                                   "WHERE id = {}",
                                   later));

  EXPECT_EQ(next_due(-7), first);
  EXPECT_EQ(next_due(first), last);
  EXPECT_EQ(next_due(last), std::nullopt);
  clock_.advance(500ms);
  // The clock now stands exactly at next_attempt_at, and that already counts as due.
  EXPECT_EQ(next_due(first), later);
  EXPECT_EQ(next_due(0, "auth:https://issuer:user_2"), std::nullopt);
}

TEST_F(OutboxPushStepsTest, AnEnvelopeIsStoredOnceAndNeverReplaced) {
  const std::int64_t id = queue(1);
  // Storing the identical pair a second time succeeds, so a repeated step does no harm; a
  // difference in either the key or the envelope is refused.
  ASSERT_TRUE(sync_.store_prepared_envelope(conn_, kScope, id, "key-1", R"({"a":1})"));
  EXPECT_TRUE(sync_.store_prepared_envelope(conn_, kScope, id, "key-1", R"({"a":1})"));
  EXPECT_EQ(outcome(sync_.store_prepared_envelope(conn_, kScope, id, "key-2", R"({"a":1})")), kImmutable);
  EXPECT_EQ(outcome(sync_.store_prepared_envelope(conn_, kScope, id, "key-1", R"({"a":2})")), kImmutable);
  EXPECT_EQ(row(id), R"(key-1|{"a":1}|0|2026-07-19T08:00:00+00:00|NULL)");

  // Half a prepared state (a key without its envelope) is not a pair to keep either.
  const std::int64_t half = queue(2);
  testing::exec(conn_, fmt::format("UPDATE sync_outbox SET idempotency_key = 'k' WHERE id = {}", half));
  EXPECT_EQ(outcome(sync_.store_prepared_envelope(conn_, kScope, half, "k", "{}")), kImmutable);

  // The scope is part of the lookup, so an existing id under another scope is reported just like a
  // missing row.
  EXPECT_EQ(outcome(sync_.store_prepared_envelope(conn_, kOtherScope, id, "key-1", "{}")),
            "Database error: RecordNotFound Error: sync outbox item");
  EXPECT_EQ(outcome(sync_.reset_prepared_envelope(conn_, kScope, id + 100)),
            "Database error: RecordNotFound Error: sync outbox item");
}

TEST_F(OutboxPushStepsTest, ResetMakesAPreparedFailedRowQueuedAndDueNow) {
  const std::int64_t id = queue(1);
  ASSERT_TRUE(sync_.store_prepared_envelope(conn_, kScope, id, "key-1", "{}"));
  ASSERT_TRUE(sync_.mark_outbox_failed(conn_, kScope, id, "offline"));
  clock_.advance(1s);
  ASSERT_TRUE(sync_.reset_prepared_envelope(conn_, kScope, id));
  // Key, envelope, attempt count and error are all cleared, and the row is due at the time of the
  // reset, 08:00:01. Without the reset, the first failure would have held it back until after
  // 08:00:02.
  EXPECT_EQ(row(id), "NULL|NULL|0|2026-07-19T08:00:01+00:00|NULL");
  EXPECT_EQ(next_due(0), id);
  // A different key is accepted now because the reset left no pair to protect.
  EXPECT_TRUE(sync_.store_prepared_envelope(conn_, kScope, id, "key-2", "{}"));
}

TEST_F(OutboxPushStepsTest, FailuresBackOffByAttemptCountSpreadByRowIdAndKeepTheEnvelope) {
  const std::int64_t id = queue(1);
  ASSERT_TRUE(sync_.store_prepared_envelope(conn_, kScope, id, "key-1", "{}"));
  // Adds up to 999 ms depending on the row id, for example 234 ms for id 1234, so rows that fail
  // together do not all come due together.
  const std::int64_t spread_ms = id % 1000;
  // Seconds of delay per attempt: two to the power of the attempt count, held at 256 from the
  // eighth attempt on.
  const int kExpected[] = {2, 4, 8, 16, 32, 64, 128, 256, 256, 256};
  for (int attempt = 1; attempt <= 10; ++attempt) {
    ASSERT_TRUE(sync_.mark_outbox_failed(conn_, kScope, id, "conflict"));
    // The clock stands still in this loop, so each delay counts from the time of the failure and
    // not from the previous due time.
    const auto due = clock_.now() + std::chrono::seconds(kExpected[attempt - 1]) + std::chrono::milliseconds(spread_ms);
    EXPECT_EQ(row(id), fmt::format("key-1|{{}}|{}|{}|conflict", attempt, format_stored_date_time(due))) << attempt;
  }
  EXPECT_EQ(next_due(0), std::nullopt);

  // The largest signed 32-bit value: one more failure must leave the counter there instead of
  // wrapping to a negative number.
  testing::exec(conn_, fmt::format("UPDATE sync_outbox SET attempts = 2147483647 WHERE id = {}", id));
  ASSERT_TRUE(sync_.mark_outbox_failed(conn_, kScope, id, "offline"));
  EXPECT_EQ(value(conn_, "SELECT attempts FROM sync_outbox"), "2147483647");

  struct Case {
    std::string_view scope;
    std::int64_t id;
    std::string error;
  };
  // A blank scope, a zero id, a blank error and an error of 121 characters are refused with one
  // shared message.
  const Case kInvalid[] = {{" ", id, "offline"},
                           {kScope, 0, "offline"},
                           {kScope, id, " \t"},
                           {kScope, id, std::string(121, 'e')}};
  for (const Case& c : kInvalid) {
    EXPECT_EQ(outcome(sync_.mark_outbox_failed(conn_, c.scope, c.id, c.error)),
              "Database error: Custom Error: invalid failed sync revision")
        << c.error.size();
  }
  // 120 characters of two bytes each are within the limit.
  std::string long_error;
  // The two bytes are one character in UTF-8, so the text has 240 bytes but only 120 characters;
  // the limit counts characters.
  for (int i = 0; i < 120; ++i) long_error += "\xc3\xa9";
  EXPECT_TRUE(sync_.mark_outbox_failed(conn_, kScope, id, long_error));
}

TEST_F(OutboxPushStepsTest, AnAcknowledgementRemovesOlderQueuedRevisionsAndRaisesTheLink) {
  queue(1);
  const auto link = link_of(1);
  // Together with the row from queue(1), the object now has revisions 1, 3, 4, 5 and 6 waiting.
  for (std::int64_t revision : {3, 4, 5, 6}) queue_revision(link, revision);
  const std::int64_t failed = queue(2);
  // Starts the synced revision at 2, so that the late acknowledgement of revision 1 could show up
  // as a step backwards.
  testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET last_synced_revision = 2 WHERE id = {}", link.id));

  clock_.advance(3s);
  // Acknowledging 5 removes revisions 1, 3, 4 and 5 but leaves 6, which was queued later. It
  // raises the synced revision from 2 to 5, and the acknowledgement of 1 that follows must not
  // lower it.
  const std::vector<PushOutcome> kReply = {AcknowledgedPush{5, link.object_id}, FailedPush{failed, "conflict"},
                                           AcknowledgedPush{1, link.object_id}};
  ASSERT_TRUE(sync_.apply_push_outcomes(conn_, kScope, kReply));
  EXPECT_EQ(rows(conn_, fmt::format("SELECT revision FROM sync_outbox WHERE object_id = '{}'", link.object_id)),
            std::vector<std::string>{"6"});
  EXPECT_EQ(link_of(1).last_synced_revision, 5);
  EXPECT_EQ(link_of(1).updated_at, clock_.now());
  EXPECT_EQ(value(conn_, fmt::format("SELECT attempts || last_error FROM sync_outbox WHERE id = {}", failed)),
            "1conflict");
}

TEST_F(OutboxPushStepsTest, AnInvalidOutcomeRollsTheWholeReplyBack) {
  queue(1);
  const auto link = link_of(1);
  const std::int64_t failed = queue(2);
  // The first row is the one an acknowledgement of revision 1 would delete, so finding it
  // unchanged shows that the reply was undone.
  const std::string kBefore = rows(conn_, "SELECT * FROM sync_outbox").front();

  struct Case {
    std::string_view scope;
    std::vector<PushOutcome> outcomes;
    std::string_view error;
  };
  const std::vector<PushOutcome> kTooMany(101, AcknowledgedPush{1, link.object_id});
  // The last three cases start with a valid acknowledgement, so a refusal further on must not
  // leave its effects behind.
  const Case kCases[] = {
      {" ", {AcknowledgedPush{1, link.object_id}}, "invalid sync outbox batch"},
      {kScope, kTooMany, "invalid sync outbox batch"},
      {kScope, {AcknowledgedPush{1, link.object_id}, AcknowledgedPush{0, link.object_id}},
       "invalid acknowledged sync revision"},
      {kScope, {AcknowledgedPush{1, link.object_id}, AcknowledgedPush{1, "not-a-uuid"}},
       "invalid acknowledged sync revision"},
      {kScope, {AcknowledgedPush{1, link.object_id}, FailedPush{failed, ""}}, "invalid failed sync revision"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(outcome(sync_.apply_push_outcomes(conn_, c.scope, c.outcomes)),
              fmt::format("Database error: Custom Error: {}", c.error));
    EXPECT_EQ(rows(conn_, "SELECT * FROM sync_outbox").front(), kBefore);
    EXPECT_EQ(link_of(1).last_synced_revision, 0);
  }
  // A failure for a row that vanished undoes the acknowledgement before it.
  EXPECT_EQ(outcome(sync_.apply_push_outcomes(
                conn_, kScope, std::vector<PushOutcome>{AcknowledgedPush{1, link.object_id}, FailedPush{failed + 9, "x"}})),
            "Database error: RecordNotFound Error: sync outbox item");
  EXPECT_EQ(*sync_.count_outbox(conn_, kScope), 2u);
}

}  // namespace
}  // namespace orlix::db
