/*
 * Tests LocalSyncRepository, which keeps sync bookkeeping per account scope in SQLite: state
 * entries, links from local rows to object ids, a journal of dirty entities, an outbox of
 * revisions to send, and conflicts. Recording a changed digest raises the link's revision and
 * queues an outbox row; acknowledgements, received documents, rebases and settled conflicts then
 * move the synced revision and digest. The fixtures share one connection and one manual clock, and
 * tests compare the repository's answers with the rows read by SQL. Many refusal tests also check
 * that the tables stayed as they were.
 */
#include "orlix/db/repository/sync_local.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "orlix/db/transaction.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::count_rows;
using testing::ManualClock;
using testing::outcome;
using testing::rows;
using testing::value;

constexpr std::string_view kSyncScope = "auth:https://issuer:user_1";
constexpr std::string_view kOtherSyncScope = "local:default";
// The largest revision the column can hold, used where counting one further must be refused or
// held in place.
constexpr std::int64_t kMaxRevision = std::numeric_limits<std::int64_t>::max();

// Builds a text of the accepted digest length, 64 characters; it is a valid digest only when the
// character is a hexadecimal digit.
std::string digest(char c) { return std::string(64, c); }

class LocalSyncRepositoryTest : public ::testing::Test {
 protected:
  // The scope's outbox rows, oldest first, as "kind|revision|attempts|next_attempt_at".
  std::vector<std::string> outbox(std::string_view scope = kSyncScope) {
    return rows(conn_, fmt::format("SELECT kind, revision, attempts, next_attempt_at FROM sync_outbox "
                                   "WHERE account_scope = '{}' ORDER BY id",
                                   scope));
  }

  // Finds or makes the link. On an error it records the failure and returns an empty model, so the
  // test can go on without dereferencing a failed result.
  sync_entity_link::Model link(std::string_view kind, std::int64_t local_id, std::string_view scope = kSyncScope) {
    auto made = sync_.ensure_entity_link(conn_, scope, kind, local_id);
    EXPECT_TRUE(made) << outcome(made);
    return made ? *made : sync_entity_link::Model{};
  }

  Connection conn_ = testing::migrated_memory();
  // Has to precede sync_, which is built from it; a later advance() shows in the times sync_
  // writes.
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  LocalSyncRepository sync_{clock_};
};

TEST_F(LocalSyncRepositoryTest, StateIsStoredPerScopeAndUpdatedInPlace) {
  EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "cursor"), std::nullopt);
  ASSERT_TRUE(sync_.set_state(conn_, kSyncScope, "cursor", "10"));
  // The same key under a second scope must get a row of its own, since the scope is part of what
  // identifies an entry.
  ASSERT_TRUE(sync_.set_state(conn_, kOtherSyncScope, "cursor", "99"));
  clock_.advance(2s);
  ASSERT_TRUE(sync_.set_state(conn_, kSyncScope, "cursor", "11"));

  EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "cursor"), "11");
  EXPECT_EQ(*sync_.get_state(conn_, kOtherSyncScope, "cursor"), "99");
  // Two rows, not three, show that the second write updated the first entry in place. Only that
  // entry carries the later time, 08:00:02.
  EXPECT_EQ(rows(conn_,
                 "SELECT account_scope, state_key, state_value, updated_at FROM sync_local_state "
                 "ORDER BY account_scope"),
            (std::vector<std::string>{"auth:https://issuer:user_1|cursor|11|2026-07-19T08:00:02+00:00",
                                      "local:default|cursor|99|2026-07-19T08:00:00+00:00"}));
}

TEST_F(LocalSyncRepositoryTest, SetStatesWritesAllWithOneTimeOrNothing) {
  const std::vector<SyncStateEntry> kGood = {{"cursor", "5"}, {"epoch", "2"}};
  ASSERT_TRUE(sync_.set_states(conn_, kSyncScope, kGood));
  // An empty list is accepted and leaves the stored entries and their times alone.
  ASSERT_TRUE(sync_.set_states(conn_, kSyncScope, {}));
  EXPECT_EQ(rows(conn_, "SELECT state_key, state_value, updated_at FROM sync_local_state ORDER BY state_key"),
            (std::vector<std::string>{"cursor|5|2026-07-19T08:00:00+00:00", "epoch|2|2026-07-19T08:00:00+00:00"}));

  struct Case {
    std::string name;
    std::vector<SyncStateEntry> entries;
  };
  std::vector<SyncStateEntry> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back({fmt::format("k{}", i), "v"});
  // Four of the cases put a valid entry first. If entries were written one by one without being
  // undone, the cursor would read 6 after the refusal instead of 5.
  const Case kRefused[] = {
      {"17 entries", seventeen},
      {"duplicate key after a good one", {{"cursor", "6"}, {"cursor", "7"}}},
      {"blank key after a good one", {{"cursor", "6"}, {"  ", "7"}}},
      {"81-character key", {{"cursor", "6"}, {std::string(81, 'k'), "7"}}},
      {"4097-character value", {{"cursor", "6"}, {"epoch", std::string(4097, 'v')}}},
  };
  for (const Case& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(sync_.set_states(conn_, kSyncScope, c.entries)),
              "Database error: Custom Error: invalid local sync state update");
    EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "cursor"), "5");
    EXPECT_EQ(count_rows(conn_, "sync_local_state"), 2);
  }
  // Writing a single entry applies the same key limit and reports it with the same message.
  EXPECT_EQ(outcome(sync_.set_state(conn_, kSyncScope, std::string(81, 'k'), "v")),
            "Database error: Custom Error: invalid local sync state update");
}

TEST_F(LocalSyncRepositoryTest, EnsureEntityLinkCreatesOnceWithATimeOrderedObjectId) {
  const sync_entity_link::Model first = link("note", 7);
  EXPECT_EQ(first.local_revision, 1);
  EXPECT_EQ(first.last_synced_revision, 0);
  EXPECT_EQ(first.last_plaintext_sha256, std::nullopt);
  ASSERT_EQ(first.object_id.size(), 36u);
  // In the 36-character text form, two groups of eight and four digits with their dashes fill
  // positions 0 to 13, so position 14 holds the UUID version. Version 7 ids begin with a timestamp
  // and so sort by creation time.
  EXPECT_EQ(first.object_id[14], '7');
  EXPECT_EQ(first.created_at, clock_.now());

  // Scope, kind and local id together identify a link: asking again finds the same one, while the
  // other scope gets a separate link with its own object id.
  EXPECT_EQ(link("note", 7).id, first.id);
  const sync_entity_link::Model elsewhere = link("note", 7, kOtherSyncScope);
  EXPECT_NE(elsewhere.id, first.id);
  EXPECT_NE(elsewhere.object_id, first.object_id);
  EXPECT_EQ(count_rows(conn_, "sync_entity_links"), 2);
  // Making a link queues nothing; rows enter the outbox when a revision is recorded or enqueued.
  EXPECT_EQ(count_rows(conn_, "sync_outbox"), 0);

  auto by_object = sync_.find_link_by_object_id(conn_, kSyncScope, first.object_id);
  ASSERT_TRUE(by_object && *by_object);
  EXPECT_EQ((*by_object)->local_id, 7);
  // An object id is looked up within its scope, so the other scope does not see it although the id
  // exists.
  EXPECT_EQ(*sync_.find_link_by_object_id(conn_, kOtherSyncScope, first.object_id), std::nullopt);
  EXPECT_EQ(outcome(sync_.ensure_entity_link(conn_, " ", "note", 1)),
            "Database error: Custom Error: invalid local sync account scope or kind");
}

// A link made is returned as it is stored, though it is no longer read back: inside a transaction and alone,
// and at an instant that needs every digit of its nanoseconds.
TEST_F(LocalSyncRepositoryTest, ALinkMadeIsReturnedAsStored) {
  // Sets the clock to 08:00:00.123456789, so a returned time with more or fewer digits than the
  // stored text keeps would make the comparison fail.
  clock_.advance(std::chrono::nanoseconds(123'456'789));
  // Reads the link back through a separate query, giving an independent copy to hold against the
  // returned model.
  const auto stored = [&](std::string_view kind, std::int64_t id) {
    auto found = sync_.find_link_by_local_id(conn_, kSyncScope, kind, id);
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : sync_entity_link::Model{};
  };
  const sync_entity_link::Model alone = link("note", 1);
  EXPECT_EQ(alone, stored("note", 1));
  {
    auto tx = Transaction::begin(conn_);
    ASSERT_TRUE(tx);
    const sync_entity_link::Model inside = link("transcription", 2);
    // The same connection sees its own uncommitted rows, so the comparison can be made before the
    // commit.
    EXPECT_EQ(inside, stored("transcription", 2));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(link("transcription", 2), stored("transcription", 2)) << "found, not made again";
  auto recorded = sync_.record_local_revision(conn_, kSyncScope, "task", 3, digest('a'));
  ASSERT_TRUE(recorded) << outcome(recorded);
  EXPECT_EQ(recorded->link, stored("task", 3));
  // One nanosecond is the smallest step, so the link's new time differs from the old one in its
  // last digit only.
  clock_.advance(std::chrono::nanoseconds(1));
  recorded = sync_.record_local_revision(conn_, kSyncScope, "task", 3, digest('b'));
  ASSERT_TRUE(recorded) << outcome(recorded);
  EXPECT_EQ(recorded->link.local_revision, 2);
  EXPECT_EQ(recorded->link, stored("task", 3)) << "a new revision of a link, as stored";
}

// Walks one entity through a series of digests and checks after each that the link, the changed
// flag and the outbox agree.
TEST_F(LocalSyncRepositoryTest, RecordLocalRevisionRaisesOnlyOnRealChanges) {
  struct Step {
    std::string digest;
    bool changed;
    std::int64_t revision;
  };
  // A new link starts at revision 1 and its first digest keeps that number, so the revisions run
  // 1, 1, 2, 3, 3. The comparison is on exact bytes, which is why the upper-case digest counts as
  // new content.
  const Step kSteps[] = {
      {digest('a'), true, 1},   // new entity
      {digest('a'), false, 1},  // same content
      {digest('b'), true, 2},   // new content
      {digest('B'), true, 3},   // upper case is accepted but differs byte for byte
      {digest('B'), false, 3},
  };
  std::vector<std::string> expected_outbox;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.digest);
    // Moving the clock before each step makes a needless rewrite of an outbox row visible through
    // its time.
    clock_.advance(1s);
    auto recorded = sync_.record_local_revision(conn_, kSyncScope, "note", 42, step.digest);
    ASSERT_TRUE(recorded) << outcome(recorded);
    EXPECT_EQ(recorded->changed, step.changed);
    EXPECT_EQ(recorded->link.local_revision, step.revision);
    EXPECT_EQ(recorded->link.last_plaintext_sha256, step.digest);
    if (step.changed) {
      // A changed digest adds a row of its own, due at once, and earlier revisions stay queued
      // beside it: after the fourth step the outbox holds 1, 2 and 3.
      expected_outbox.push_back(fmt::format("note|{}|0|{}", step.revision, format_stored_date_time(clock_.now())));
    }
    EXPECT_EQ(outbox(), expected_outbox);
  }
  EXPECT_EQ(count_rows(conn_, "sync_entity_links"), 1);
}

TEST_F(LocalSyncRepositoryTest, RecordLocalRevisionRefusesMalformedDigestsBeforeWriting) {
  // One character short, one too long, a letter beyond f, a space and an empty text: the length
  // and each character are both checked.
  const std::string kBad[] = {digest('a').substr(1), digest('a') + "a", std::string(63, 'a') + "g",
                              std::string(63, 'a') + " ", ""};
  for (const std::string& bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(outcome(sync_.record_local_revision(conn_, kSyncScope, "note", 1, bad)),
              "Database error: Custom Error: invalid local sync plaintext digest");
  }
  // The kind has a length limit too, and 25 characters exceed it.
  EXPECT_EQ(outcome(sync_.record_local_revision(conn_, kSyncScope, std::string(25, 'k'), 1, digest('a'))),
            "Database error: Custom Error: invalid local sync account scope or kind");
  // Recording makes a missing link on its own, so an empty table shows that the arguments were
  // checked before that happened.
  EXPECT_EQ(count_rows(conn_, "sync_entity_links"), 0);
  EXPECT_EQ(count_rows(conn_, "sync_outbox"), 0);
}

TEST_F(LocalSyncRepositoryTest, AFirstDigestKeepsTheRevisionOfALinkWithoutOne) {
  struct Case {
    std::int64_t stored_revision;
    std::int64_t expect;
  };
  // A link without a digest has nothing to compare with, so the content counts as changed but the
  // revision is not raised. 5 stays 5, 0 is lifted to 1 as the lowest usable revision, and the
  // maximum passes because nothing is added to it.
  const Case kCases[] = {{5, 5}, {0, 1}, {kMaxRevision, kMaxRevision}};
  std::int64_t local_id = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored_revision);
    const sync_entity_link::Model made = link("task", ++local_id);
    // Plants the revision by SQL, since a fresh link begins at 1, and leaves the digest NULL.
    testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET local_revision = {} WHERE id = {}",
                                     c.stored_revision, made.id));
    auto recorded = sync_.record_local_revision(conn_, kSyncScope, "task", local_id, digest('c'));
    ASSERT_TRUE(recorded) << outcome(recorded);
    EXPECT_TRUE(recorded->changed);
    EXPECT_EQ(recorded->link.local_revision, c.expect);
    EXPECT_EQ(value(conn_, fmt::format("SELECT revision FROM sync_outbox WHERE object_id = '{}'", made.object_id)),
              std::to_string(c.expect));
  }
}

TEST_F(LocalSyncRepositoryTest, AnExhaustedRevisionChangesNeitherLinkNorOutbox) {
  // The link needs a digest first: with one stored, the differing digest below calls for a higher
  // revision, whereas a first digest would simply keep the maximum.
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, digest('a')));
  testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET local_revision = {}", kMaxRevision));
  // Whole rows are compared, so a digest or time that changed before the refusal would show as
  // well.
  const auto links_before = rows(conn_, "SELECT * FROM sync_entity_links");
  const auto outbox_before = outbox();

  EXPECT_EQ(outcome(sync_.record_local_revision(conn_, kSyncScope, "note", 1, digest('b'))),
            "Database error: Custom Error: Local sync revision exhausted");
  EXPECT_EQ(rows(conn_, "SELECT * FROM sync_entity_links"), links_before);
  EXPECT_EQ(outbox(), outbox_before);
}

TEST_F(LocalSyncRepositoryTest, GuardedJournalClearKeepsALaterEdit) {
  // The plain INSERT is enough to put the project into the journal, with owner_key as its scope
  // and generation 1; no repository call is involved.
  testing::exec(
      conn_, fmt::format("INSERT INTO projects (id, user_id, name, owner_key) VALUES (5, 1, 'Roadmap', '{}')", kSyncScope));
  auto listed = sync_.list_dirty_entities(conn_, kSyncScope);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 1u);
  const DirtySyncEntity read_before_edit = listed->front();
  EXPECT_EQ(read_before_edit, (DirtySyncEntity{std::string(kSyncScope), "project", 5, 1}));

  // Editing the row again raises the generation of its existing journal entry to 2.
  testing::exec(conn_, "UPDATE projects SET name = 'Roadmap 2' WHERE id = 5");
  // The entry is cleared only if its generation is still the one that was read. The caller holds 1
  // and the journal 2, so the entry stays; clearing it would lose track of the edit made in
  // between.
  EXPECT_EQ(*sync_.clear_dirty_entity(conn_, read_before_edit), false);
  EXPECT_EQ(*sync_.dirty_generation(conn_, kSyncScope, "project", 5), 2);

  DirtySyncEntity current = read_before_edit;
  current.generation = 2;
  EXPECT_EQ(*sync_.clear_dirty_entity(conn_, current), true);
  EXPECT_EQ(*sync_.dirty_generation(conn_, kSyncScope, "project", 5), std::nullopt);
  EXPECT_EQ(*sync_.clear_dirty_entity(conn_, current), false);  // already gone
}

TEST_F(LocalSyncRepositoryTest, JournalArgumentsAreChecked) {
  // An empty scope, a blank scope, a blank kind and a generation of zero; real journal entries
  // start at generation 1.
  const DirtySyncEntity kInvalid[] = {
      {"", "note", 1, 1}, {"  ", "note", 1, 1}, {std::string(kSyncScope), " ", 1, 1}, {std::string(kSyncScope), "note", 1, 0}};
  for (const DirtySyncEntity& entity : kInvalid) {
    SCOPED_TRACE(entity.account_scope + "/" + entity.kind);
    EXPECT_EQ(outcome(sync_.clear_dirty_entity(conn_, entity)),
              "Database error: Custom Error: invalid dirty sync entity");
  }
  EXPECT_EQ(outcome(sync_.list_dirty_entities(conn_, " \t")),
            "Database error: Custom Error: invalid sync account scope");
  // Only blankness is checked when listing: a long scope simply has no rows.
  EXPECT_EQ(outcome(sync_.list_dirty_entities(conn_, std::string(300, 's'))), "ok");
  EXPECT_EQ(outcome(sync_.dirty_generation(conn_, kSyncScope, "", 1)),
            "Database error: Custom Error: invalid local sync account scope or kind");
}

TEST_F(LocalSyncRepositoryTest, SixHundredDirtyRowsListFiveHundredInKindOrder) {
  const std::string_view kKinds[] = {"workout", "exercise", "task", "note", "project"};
  // Five kinds of 120 rows give 600 for the scope, 100 more than one listing returns.
  std::vector<std::string> inserts;
  for (std::string_view kind : kKinds) {
    // 7 * id mod 121 runs through 1..120 once, out of order.
    for (int id = 1; id <= 120; ++id) inserts.push_back(fmt::format("('{}', '{}', {}, 1)", kSyncScope, kind, id * 7 % 121));
  }
  // A row of another scope, which must neither appear nor use up one of the 500 places.
  inserts.push_back(fmt::format("('{}', 'note', 1, 1)", kOtherSyncScope));
  // The fixed seed keeps the shuffle repeatable. Shuffling makes sure that insertion order cannot
  // pass for the order the listing has to produce.
  std::shuffle(inserts.begin(), inserts.end(), std::mt19937(7));
  std::string sql = "INSERT INTO sync_dirty_entities (account_scope, kind, local_id, generation) VALUES ";
  for (std::size_t i = 0; i < inserts.size(); ++i) sql += (i ? ", " : "") + inserts[i];
  testing::exec(conn_, sql);

  auto listed = sync_.list_dirty_entities(conn_, kSyncScope);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 500u);
  const std::string_view kOrder[] = {"project", "note", "task", "exercise", "workout"};
  for (std::size_t i = 0; i < listed->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*listed)[i].account_scope, kSyncScope);
    // Each kind fills a block of 120, so the index divided by 120 picks the kind and the remainder
    // gives the local id: entry 130 is note 11. The last block is cut short, and only workouts 1
    // to 20 fit.
    EXPECT_EQ((*listed)[i].kind, kOrder[i / 120]);
    EXPECT_EQ((*listed)[i].local_id, static_cast<std::int64_t>(i % 120) + 1);
  }
}

TEST_F(LocalSyncRepositoryTest, OtherKindsListAfterTheJournalKinds) {
  // The kind unknown to the fixed order is inserted first and has the lowest local id, so neither
  // of those can be what puts it last.
  testing::exec(conn_, fmt::format("INSERT INTO sync_dirty_entities (account_scope, kind, local_id) VALUES "
                                   "('{0}', 'recording', 1), ('{0}', 'workout', 9), ('{0}', 'project', 3)",
                                   kSyncScope));
  auto listed = sync_.list_dirty_entities(conn_, kSyncScope);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].kind, "project");
  EXPECT_EQ((*listed)[1].kind, "workout");
  EXPECT_EQ((*listed)[2].kind, "recording");
}

TEST_F(LocalSyncRepositoryTest, OutboxCountsDeletesAndResets) {
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, digest('a')));
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 2, digest('a')));
  ASSERT_TRUE(sync_.record_local_revision(conn_, kOtherSyncScope, "note", 1, digest('a')));
  // Makes the rows of both scopes look prepared, failed three times and not due until 2030, so
  // that a reset has something to clear in each column.
  testing::exec(conn_,
                "UPDATE sync_outbox SET idempotency_key = 'k', envelope_json = '{}', attempts = 3, "
                "last_error = 'timeout', next_attempt_at = '2030-01-01T00:00:00+00:00'");
  EXPECT_EQ(*sync_.count_outbox(conn_, kSyncScope), 2u);

  clock_.advance(1h);
  const std::vector<SyncStateEntry> kState = {{"phase", "push"}};
  // Resets the outbox and writes the state in one call; the two succeed or fail together.
  ASSERT_TRUE(sync_.reset_outbox_with_state(conn_, kSyncScope, kState));
  // Both rows of the scope lose key, envelope, attempts and error and are due at the new time,
  // 09:00. The row of the other scope keeps its values and its old updated_at.
  EXPECT_EQ(rows(conn_,
                 "SELECT account_scope, idempotency_key, envelope_json, attempts, last_error, next_attempt_at, "
                 "updated_at FROM sync_outbox ORDER BY id"),
            (std::vector<std::string>{
                "auth:https://issuer:user_1|NULL|NULL|0|NULL|2026-07-19T09:00:00+00:00|2026-07-19T09:00:00+00:00",
                "auth:https://issuer:user_1|NULL|NULL|0|NULL|2026-07-19T09:00:00+00:00|2026-07-19T09:00:00+00:00",
                "local:default|k|{}|3|timeout|2030-01-01T00:00:00+00:00|2026-07-19T08:00:00+00:00"}));
  EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "phase"), "push");

  // The key appears twice, so the state is refused, and the outbox reset has to be undone or never
  // begun.
  const std::vector<SyncStateEntry> kBadState = {{"phase", "a"}, {"phase", "b"}};
  testing::exec(conn_, "UPDATE sync_outbox SET attempts = 4");
  EXPECT_EQ(outcome(sync_.reset_outbox_with_state(conn_, kSyncScope, kBadState)),
            "Database error: Custom Error: invalid local sync state update");
  // Three rows with four attempts each. Had the reset gone through for the two rows of the scope,
  // the sum would be 4.
  EXPECT_EQ(value(conn_, "SELECT SUM(attempts) FROM sync_outbox"), "12");

  const std::int64_t first = std::stoll(value(conn_, "SELECT MIN(id) FROM sync_outbox"));
  // The result is the number of rows removed, so deleting the same id again gives 0 and not an
  // error.
  EXPECT_EQ(*sync_.delete_outbox_item(conn_, first), 1u);
  EXPECT_EQ(*sync_.delete_outbox_item(conn_, first), 0u);
  EXPECT_EQ(*sync_.count_outbox(conn_, kSyncScope), 1u);
  EXPECT_EQ(*sync_.count_outbox(conn_, kOtherSyncScope), 1u);
}

TEST_F(LocalSyncRepositoryTest, KeyChangeRequeuesJournalKindsOncePerMarker) {
  const sync_entity_link::Model note = link("note", 1);
  const sync_entity_link::Model project = link("project", 2);
  const sync_entity_link::Model recording = link("recording", 3);
  const sync_entity_link::Model other_scope = link("note", 1, kOtherSyncScope);
  // Puts the synced revision ahead of the local one, so the next revision has to pass the higher
  // of the two: 7 plus 1 gives 8.
  testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET local_revision = 3, last_synced_revision = 7 "
                                   "WHERE id = {}",
                                   note.id));
  // The project is left out on purpose: a link with nothing queued must get an outbox row as well.
  // The models were read before the update above, so the note is queued at revision 1.
  for (const auto* l : {&note, &recording, &other_scope}) ASSERT_TRUE(sync_.enqueue_outbox_on(conn_, *l, clock_.now()));
  // Row id and revision together would reveal a row that was deleted and queued anew, even at the
  // same revision.
  const std::string recording_outbox = value(
      conn_, fmt::format("SELECT id || '/' || revision FROM sync_outbox WHERE object_id = '{}'", recording.object_id));

  clock_.advance(1min);
  auto queued = sync_.queue_all_for_key_change_once(conn_, kSyncScope, "key_epoch_requeued", "2");
  ASSERT_TRUE(queued) << outcome(queued);
  // The note and the project count. The recording is not one of the requeued kinds, and the other
  // scope is not touched.
  EXPECT_EQ(*queued, 2u);
  // An old outbox row left beside the new one would make the join return the note twice. The
  // project goes from 1 to 2 because it was never synced.
  EXPECT_EQ(rows(conn_, fmt::format("SELECT l.kind, l.local_revision, o.revision, o.next_attempt_at "
                                    "FROM sync_entity_links l JOIN sync_outbox o ON o.object_id = l.object_id "
                                    "AND o.account_scope = l.account_scope WHERE l.account_scope = '{}' ORDER BY l.id",
                                    kSyncScope)),
            (std::vector<std::string>{"note|8|8|2026-07-19T08:01:00+00:00", "project|2|2|2026-07-19T08:01:00+00:00",
                                      "recording|1|1|2026-07-19T08:00:00+00:00"}));
  EXPECT_EQ(value(conn_, fmt::format("SELECT id || '/' || revision FROM sync_outbox WHERE object_id = '{}'",
                                     recording.object_id)),
            recording_outbox);
  EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "key_epoch_requeued"), "2");
  EXPECT_EQ(value(conn_, fmt::format("SELECT local_revision FROM sync_entity_links WHERE id = {}", other_scope.id)),
            "1");

  const auto outbox_after_first = outbox();
  // The marker already holds "2", so the call does nothing; this makes it harmless to repeat after
  // a restart.
  EXPECT_EQ(*sync_.queue_all_for_key_change_once(conn_, kSyncScope, "key_epoch_requeued", "2"), 0u);
  EXPECT_EQ(outbox(), outbox_after_first);
  // A new marker value requeues the links once more. The note moves from 8 to 9, and its row at
  // revision 8 is replaced, not kept alongside.
  EXPECT_EQ(*sync_.queue_all_for_key_change_once(conn_, kSyncScope, "key_epoch_requeued", "3"), 2u);
  EXPECT_EQ(value(conn_,
                  fmt::format("SELECT group_concat(revision) FROM sync_outbox WHERE object_id = '{}'", note.object_id)),
            "9");
  EXPECT_EQ(outcome(sync_.queue_all_for_key_change_once(conn_, kSyncScope, "", "4")),
            "Database error: Custom Error: invalid local sync state update");
}

TEST_F(LocalSyncRepositoryTest, KeyChangeOfAnExhaustedScopeWritesNothing) {
  const sync_entity_link::Model note = link("note", 1);
  // The next revision must exceed the synced one as well as the local one, and above this value
  // there is none left.
  testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET last_synced_revision = {}", kMaxRevision));
  EXPECT_EQ(outcome(sync_.queue_all_for_key_change_once(conn_, kSyncScope, "rotated", "1")),
            "Database error: Custom Error: Local sync revision exhausted");
  // The marker is not stored on failure; otherwise a later call with the same value would take the
  // work as done.
  EXPECT_EQ(*sync_.get_state(conn_, kSyncScope, "rotated"), std::nullopt);
  EXPECT_EQ(value(conn_, "SELECT local_revision FROM sync_entity_links"), "1");
  EXPECT_EQ(count_rows(conn_, "sync_outbox"), 0);

  // A scope without links stores its marker and queues nothing.
  EXPECT_EQ(*sync_.queue_all_for_key_change_once(conn_, kOtherSyncScope, "rotated", "1"), 0u);
  EXPECT_EQ(*sync_.get_state(conn_, kOtherSyncScope, "rotated"), "1");
}

// Adds a way to plant conflicts by SQL with a chosen scope, status and time, bypassing the checks
// and the outbox withdrawal of record_open_conflict.
class SyncConflictTest : public LocalSyncRepositoryTest {
 protected:
  // Returns the id of the new conflict, whose local revision is fixed at 4. The object id needs no
  // matching link, which lets tests build orphaned conflicts.
  std::int64_t add_conflict(std::string_view scope, std::string_view object_id, std::int64_t remote_revision,
                            time::Timestamp created, std::string_view status = "open") {
    // Doubled braces are fmt escapes: the documents are stored as {} and the header as
    // {"revision":6} for remote revision 6.
    testing::exec(conn_, fmt::format("INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, "
                                     "remote_revision, local_document_json, remote_document_json, remote_header_json, "
                                     "status, created_at) VALUES ('{}', '{}', 'note', 4, {}, '{{}}', '{{}}', "
                                     "'{{\"revision\":{}}}', '{}', '{}')",
                                     scope, object_id, remote_revision, remote_revision, status,
                                     format_stored_date_time(created)));
    // Holds the id of the latest insert on this connection, so nothing else may be inserted before
    // it is read.
    return conn_.last_insert_rowid();
  }
};

TEST_F(SyncConflictTest, ListShowsTheHundredNewestOpenConflictsOfTheScope) {
  // The conflicts are one second apart, so object-149 is the newest and the hundred newest reach
  // down to object-50.
  for (int i = 0; i < 150; ++i) add_conflict(kSyncScope, fmt::format("object-{}", i), 1, clock_.now() + i * 1s);
  // This one and the next are newer than the 150 open ones, so they would head the list if the
  // status or the scope were ignored.
  const std::int64_t resolved = add_conflict(kSyncScope, "object-resolved", 1, clock_.now() + 1h, "resolved_remote");
  add_conflict(kOtherSyncScope, "object-other", 1, clock_.now() + 2h);

  auto listed = sync_.list_open_conflicts(conn_, kSyncScope);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 100u);
  EXPECT_EQ(listed->front().object_id, "object-149");
  EXPECT_EQ(listed->back().object_id, "object-50");
  EXPECT_EQ(listed->front().remote_header_json, R"({"revision":1})");
  EXPECT_EQ(listed->front().created_at, clock_.now() + 149s);
  // The count is not cut at a hundred as the list is.
  EXPECT_EQ(*sync_.count_open_conflicts(conn_, kSyncScope), 150u);
  // A resolved conflict and one asked for under the wrong scope both read as absent, not as
  // errors.
  EXPECT_EQ(*sync_.get_open_conflict(conn_, kSyncScope, resolved), std::nullopt);
  EXPECT_EQ(*sync_.get_open_conflict(conn_, kOtherSyncScope, listed->front().id), std::nullopt);
  auto open = sync_.get_open_conflict(conn_, kSyncScope, listed->front().id);
  ASSERT_TRUE(open && *open);
  EXPECT_EQ((*open)->local_document_json, "{}");
}

TEST_F(SyncConflictTest, KeepLocalRequeuesPastTheRemoteRevision) {
  struct Case {
    std::string name;
    std::int64_t local_revision;
    std::int64_t remote_revision;
    std::int64_t expect_local;
    std::int64_t expect_synced;
  };
  // The new local revision is one above the higher of the two, and the synced revision becomes the
  // remote one but not less than 0. So 4 against 6 gives 7/6, 9 against 6 gives 10/6, and 2
  // against -1 gives 3/0. At the maximum the local revision stays where it is.
  const Case kCases[] = {
      {"remote ahead", 4, 6, 7, 6},
      {"local ahead", 9, 6, 10, 6},
      {"negative remote", 2, -1, 3, 0},
      {"saturates at the largest revision", kMaxRevision, 1, kMaxRevision, 1},
  };
  std::int64_t local_id = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const sync_entity_link::Model made = link("note", ++local_id);
    testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET local_revision = {} WHERE id = {}", c.local_revision,
                                     made.id));
    // An outdated row at revision 1, which settling the conflict has to replace. Its times are
    // never parsed here, so "x" will do.
    testing::exec(conn_, fmt::format("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, "
                                     "next_attempt_at, created_at, updated_at) VALUES ('{}', '{}', 'note', 1, 'x', "
                                     "'x', 'x')",
                                     kSyncScope, made.object_id));
    const std::int64_t conflict = add_conflict(kSyncScope, made.object_id, c.remote_revision, clock_.now());
    // Separates the time of settling from the time the conflict was created, so resolved_at cannot
    // match by accident.
    clock_.advance(1s);

    ASSERT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, conflict, digest('e'))), "ok");
    EXPECT_EQ(value(conn_, fmt::format("SELECT local_revision || '/' || last_synced_revision FROM sync_entity_links "
                                       "WHERE id = {}",
                                       made.id)),
              fmt::format("{}/{}", c.expect_local, c.expect_synced));
    // A single number also shows that just one row is left; a surviving old row would add a comma
    // and its revision.
    EXPECT_EQ(value(conn_, fmt::format("SELECT group_concat(revision) FROM sync_outbox WHERE object_id = '{}'",
                                       made.object_id)),
              std::to_string(c.expect_local));
    EXPECT_EQ(
        value(conn_, fmt::format("SELECT status || ' ' || resolved_at FROM sync_conflicts WHERE id = {}", conflict)),
        "resolved_local " + format_stored_date_time(clock_.now()));
    EXPECT_EQ(*sync_.get_open_conflict(conn_, kSyncScope, conflict), std::nullopt);
  }
}

// What was last synced stays apart from what was last recorded: a received document sets both, a local
// revision only the recorded one, an acknowledgement makes the recorded one synced only when no later revision
// was recorded, and keeping the local side of a conflict makes the remote document it was settled against the
// synced content, under the digest its caller gives.
TEST_F(SyncConflictTest, TheSyncedDigestIsKeptApartFromTheRecordedOne) {
  const sync_entity_link::Model made = link("note", 1);
  // Renders the link as "local/synced recorded-digest synced-digest", with a dash for a digest
  // that is NULL.
  auto digests = [&] {
    return value(conn_, fmt::format("SELECT local_revision || '/' || last_synced_revision || ' ' || "
                                    "COALESCE(last_plaintext_sha256, '-') || ' ' || "
                                    "COALESCE(synced_plaintext_sha256, '-') FROM sync_entity_links WHERE id = {}",
                                    made.id));
  };
  // gtest allows ASSERT only in functions returning void, which this lambda does; a failure leaves
  // the lambda but not the test.
  auto acknowledge = [&](std::int64_t revision) {
    const PushOutcome outcomes[] = {AcknowledgedPush{revision, made.object_id}};
    ASSERT_EQ(outcome(sync_.apply_push_outcomes(conn_, kSyncScope, outcomes)), "ok");
  };
  const std::string a = digest('a'), b = digest('b'), c = digest('c'), d = digest('d');

  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, a));
  EXPECT_EQ(digests(), "1/0 " + a + " -");
  // A document received at revision 3 overrides the unsent local revision 1: both revisions become
  // 3 and both digests the received one.
  ASSERT_EQ(outcome(sync_.record_synced_link_on(conn_, made, kSyncScope, "note", 1, made.object_id, 3, b)), "ok");
  EXPECT_EQ(digests(), "3/3 " + b + " " + b);
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, c));
  EXPECT_EQ(digests(), "4/3 " + c + " " + b) << "a queued edit leaves what was synced";
  // Revision 4 is still the latest recorded, so the recorded digest is known to be what was sent
  // and becomes the synced one.
  acknowledge(4);
  EXPECT_EQ(digests(), "4/4 " + c + " " + c);
  acknowledge(4);
  EXPECT_EQ(digests(), "4/4 " + c + " " + c) << "an acknowledgement repeated changes nothing";
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, d));
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, a));
  // Revisions 5 and 6 were recorded with digests d and a, and the link keeps only the latest. When
  // 5 is acknowledged its digest is no longer at hand, so the synced digest becomes NULL instead
  // of wrongly naming a.
  acknowledge(5);
  EXPECT_EQ(digests(), "6/5 " + a + " -") << "the content of revision 5 is not the recorded one";

  const std::int64_t conflict = add_conflict(kSyncScope, made.object_id, 7, clock_.now());
  // Brings the link to 6/6 with digest b in both places, so that the next step starts from known
  // values.
  ASSERT_TRUE(sync_.record_synced_link_on(conn_, **sync_.find_link_by_object_id(conn_, kSyncScope, made.object_id),
                                          kSyncScope, "note", 1, made.object_id, 6, b));
  ASSERT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, conflict, d)), "ok");
  // The local revision passes the remote one, 7 plus 1, and the synced side takes revision 7 with
  // the caller's digest d. The recorded digest b stays, because the local document was kept.
  EXPECT_EQ(digests(), "8/7 " + b + " " + d);
}

// A change the device made on its own to a synced document is recorded as its document without a revision
// and without an outbox row; a link with an unsent revision, or one that moved on since it was read, keeps
// what it had.
TEST_F(SyncConflictTest, AnOwnChangeIsRecordedWithoutARevisionOnlyOnASyncedLink) {
  const std::string a = digest('a'), b = digest('b'), c = digest('c');
  // Like the revisions and digests of the link, but ending in the number of outbox rows for the
  // object, so a wrongly queued row shows.
  auto state = [&](const sync_entity_link::Model& made) {
    return value(conn_, fmt::format("SELECT local_revision || '/' || last_synced_revision || ' ' || "
                                    "COALESCE(last_plaintext_sha256, '-') || ' ' || "
                                    "COALESCE(synced_plaintext_sha256, '-') || ' ' || "
                                    "(SELECT COUNT(*) FROM sync_outbox o WHERE o.object_id = l.object_id) "
                                    "FROM sync_entity_links l WHERE id = {}",
                                    made.id));
  };
  // Fetches the link as it is now; the model passed in serves only for its object id.
  auto read = [&](const sync_entity_link::Model& made) {
    return **sync_.find_link_by_object_id(conn_, kSyncScope, made.object_id);
  };
  const sync_entity_link::Model synced = link("note", 1);
  ASSERT_EQ(outcome(sync_.record_synced_link_on(conn_, synced, kSyncScope, "note", 1, synced.object_id, 3, a)), "ok");
  const sync_entity_link::Model before = read(synced);
  EXPECT_EQ(*sync_.record_own_digest(conn_, before, b), true);
  EXPECT_EQ(state(synced), "3/3 " + b + " " + a + " 0") << "what was synced stays the synced content";
  // The check looks at the revisions and not at the digest, so a model that still carries digest a
  // is accepted after b was recorded.
  EXPECT_EQ(*sync_.record_own_digest(conn_, before, c), true) << "the revisions are still the ones read";

  // Digest a equals the synced content, but the comparison is with the recorded digest c, so this
  // counts as a change and queues revision 4.
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, a));
  // Both refusals come back as false, not as errors. The first model says 3/3 while the row holds
  // 4/3; the second is current, but its local revision is still ahead of the synced one.
  EXPECT_EQ(*sync_.record_own_digest(conn_, before, b), false) << "a revision recorded since it was read";
  EXPECT_EQ(*sync_.record_own_digest(conn_, read(synced), b), false) << "a revision not sent yet";
  EXPECT_EQ(state(synced), "4/3 " + a + " " + a + " 1");

  EXPECT_EQ(outcome(sync_.record_own_digest(conn_, before, "not a digest")),
            "Database error: Custom Error: invalid local sync plaintext digest");
}

// A local change that builds on a received revision keeps its document and goes out on top of it: the link
// takes the revision and its digest as synced, its local revision stays above it, and its outbox rows give
// way to one at the local revision, without an envelope (the push seals it on the new base) and due now.
TEST_F(SyncConflictTest, ARebasedLocalChangeIsQueuedOnTopOfTheReceivedRevision) {
  struct Case {
    std::string name;
    std::int64_t local_revision;
    std::int64_t remote_revision;
    std::string expect;  // "local/synced"
  };
  // The synced revision becomes the remote one. The local revision is kept if it is already
  // higher, as with 6 over 5, and otherwise becomes the remote one plus 1: 4 against 9 gives 10.
  // At the maximum both end up equal, since nothing lies above it.
  const Case kCases[] = {
      {"own earlier revision, a later one queued", 6, 5, "6/5"},
      {"a re-seal at the local revision", 4, 4, "5/4"},
      {"a re-seal past the local revision", 4, 9, "10/9"},
      {"saturates at the largest revision", kMaxRevision, kMaxRevision, fmt::format("{0}/{0}", kMaxRevision)},
  };
  std::int64_t local_id = 10;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const sync_entity_link::Model made = link("note", ++local_id);
    testing::exec(conn_, fmt::format("UPDATE sync_entity_links SET local_revision = {}, last_synced_revision = 3, "
                                     "last_plaintext_sha256 = '{}' WHERE id = {}",
                                     c.local_revision, digest('e'), made.id));
    // Two prepared and failed rows, at the local revision and one below, not due until the next
    // day. Both must go, because their envelopes were made for the old base.
    for (int row = 0; row < 2; ++row) {
      testing::exec(conn_, fmt::format("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, "
                                       "idempotency_key, envelope_json, attempts, next_attempt_at, last_error, "
                                       "created_at, updated_at) VALUES ('{}', '{}', 'note', {}, 'k{}', '{{}}', 2, "
                                       "'2026-07-20T08:00:00+00:00', 'conflict', 'x', 'x')",
                                       kSyncScope, made.object_id, c.local_revision - row, row));
    }
    // The link was changed by SQL since it was made, and the rebase compares the model it is given
    // with the stored row, so it has to be read again.
    auto expected = sync_.find_link_by_object_id(conn_, kSyncScope, made.object_id);
    ASSERT_TRUE(expected && *expected);

    auto rebased = sync_.rebase_local_revision(conn_, **expected, c.remote_revision, digest('f'));
    ASSERT_TRUE(rebased) << outcome(rebased);
    EXPECT_EQ(fmt::format("{}/{}", rebased->local_revision, rebased->last_synced_revision), c.expect);
    // The recorded digest e still names the local document, while the synced digest f names the
    // received one it now builds on.
    EXPECT_EQ(value(conn_, fmt::format("SELECT local_revision || '/' || last_synced_revision || ' ' || "
                                       "last_plaintext_sha256 || ' ' || synced_plaintext_sha256 "
                                       "FROM sync_entity_links WHERE id = {}",
                                       made.id)),
              c.expect + " " + digest('e') + " " + digest('f'))
        << "as stored";
    EXPECT_EQ(rebased->synced_plaintext_sha256, digest('f'));
    EXPECT_EQ(rebased->last_plaintext_sha256, digest('e'));
    // Exactly one row may remain, at the new local revision, with no envelope or error, zero
    // attempts and due now.
    EXPECT_EQ(rows(conn_, fmt::format("SELECT revision, COALESCE(envelope_json, '-'), attempts, next_attempt_at, "
                                      "COALESCE(last_error, '-') FROM sync_outbox WHERE object_id = '{}'",
                                      made.object_id)),
              std::vector<std::string>{fmt::format("{}|-|0|{}|-", rebased->local_revision,
                                                   format_stored_date_time(clock_.now()))});
  }
}

TEST_F(SyncConflictTest, ARebaseRefusesAMovedLinkAndMalformedRevisions) {
  const sync_entity_link::Model made = link("note", 1);
  // The first digest keeps revision 1, so `made` still matches the stored revision, and the cases
  // that use it unchanged fail for their arguments alone.
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, digest('a')));
  // Claims revision 7 while the row holds 1, as if the link had moved on since the caller read it.
  sync_entity_link::Model stale = made;
  stale.local_revision = 7;
  EXPECT_EQ(outcome(sync_.rebase_local_revision(conn_, stale, 2, digest('b'))),
            "Database error: Custom Error: local sync revision changed while rebasing");
  // A received revision starts at 1; zero and a malformed digest share one message.
  EXPECT_EQ(outcome(sync_.rebase_local_revision(conn_, made, 0, digest('b'))),
            "Database error: Custom Error: invalid rebased sync revision");
  EXPECT_EQ(outcome(sync_.rebase_local_revision(conn_, made, 2, "ab")),
            "Database error: Custom Error: invalid rebased sync revision");
  sync_entity_link::Model gone = made;
  gone.object_id = "no-such-object";
  EXPECT_EQ(outcome(sync_.rebase_local_revision(conn_, gone, 2, digest('b'))),
            "Database error: RecordNotFound Error: sync entity link");
  // The one row is the one queued by recording digest a above; the refused calls added and removed
  // none.
  EXPECT_EQ(outbox().size(), 1u) << "nothing written";
}

TEST_F(SyncConflictTest, KeepLocalNeedsAnOpenConflictItsLinkAndADigest) {
  const std::string remote = digest('e');
  EXPECT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, 404, remote)),
            "Database error: RecordNotFound Error: open sync conflict");
  // A conflict whose object has no link, so there is no revision to raise and nothing to queue.
  const std::int64_t orphan = add_conflict(kSyncScope, "no-such-object", 3, clock_.now());
  EXPECT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, orphan, remote)),
            "Database error: RecordNotFound Error: sync entity link");
  // The conflict stays open after the failure, so it is still there to be settled.
  EXPECT_EQ(value(conn_, fmt::format("SELECT status FROM sync_conflicts WHERE id = {}", orphan)), "open");
  const sync_entity_link::Model made = link("note", 1, kOtherSyncScope);
  const std::int64_t foreign = add_conflict(kOtherSyncScope, made.object_id, 3, clock_.now());
  // The conflict is open and has its link, but under the other scope; from this scope it looks
  // like a missing one.
  EXPECT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, foreign, remote)),
            "Database error: RecordNotFound Error: open sync conflict");
  const sync_entity_link::Model own = link("note", 2);
  const std::int64_t open = add_conflict(kSyncScope, own.object_id, 3, clock_.now());
  // The digest is checked although the conflict and its link are in order, and the conflict has to
  // stay open after each refusal.
  for (const std::string& bad : {std::string(), std::string(63, 'a'), std::string(63, 'a') + "g"}) {
    EXPECT_EQ(outcome(sync_.resolve_conflict_keep_local(conn_, kSyncScope, open, bad)),
              "Database error: Custom Error: invalid local sync plaintext digest");
  }
  EXPECT_EQ(value(conn_, fmt::format("SELECT status FROM sync_conflicts WHERE id = {}", open)), "open")
      << "nothing written";
}

TEST_F(SyncConflictTest, RecordingAConflictWithdrawsTheOutboxAndRefreshesOnlyForNewerRevisions) {
  const sync_entity_link::Model made = link("note", 1);
  ASSERT_TRUE(sync_.record_local_revision(conn_, kSyncScope, "note", 1, digest('a')));
  ASSERT_EQ(outbox().size(), 1u);
  // Leaves local_revision unset: the revision the caller expects the link to have is passed
  // separately and is what ends up in the row.
  auto conflict = [&](std::int64_t remote_revision, std::string_view remote_document) {
    sync_conflict::Model c;
    c.account_scope = std::string(kSyncScope);
    c.object_id = made.object_id;
    c.kind = "note";
    c.remote_revision = remote_revision;
    c.local_document_json = "{\"local\":1}";
    c.remote_document_json = std::string(remote_document);
    c.remote_header_json = "{}";
    c.status = "resolved_remote";  // recorded as open whatever the caller says
    return c;
  };
  const std::string rows_of_conflicts =
      "SELECT status || '|' || local_revision || '|' || remote_revision || '|' || remote_document_json || '|' || "
      "created_at FROM sync_conflicts";

  // The last argument is the local revision the caller saw. It must match the link, which guards
  // against an edit made since then.
  ASSERT_EQ(outcome(sync_.record_open_conflict(conn_, conflict(3, "first"), 1)), "ok");
  // The queued revision is withdrawn, so the side in conflict is not pushed while the conflict is
  // open.
  EXPECT_TRUE(outbox().empty());
  const std::string created = format_stored_date_time(clock_.now());
  EXPECT_EQ(value(conn_, rows_of_conflicts), "open|1|3|first|" + created);
  clock_.advance(1s);
  // Remote revision 3 is already recorded, so the document of this second report is ignored.
  ASSERT_EQ(outcome(sync_.record_open_conflict(conn_, conflict(3, "same revision"), 1)), "ok");
  EXPECT_EQ(value(conn_, rows_of_conflicts), "open|1|3|first|" + created);
  // A newer remote revision replaces the document in the same row. The creation time stays, so a
  // refresh does not move the conflict in a list ordered by age.
  ASSERT_EQ(outcome(sync_.record_open_conflict(conn_, conflict(4, "newer"), 1)), "ok");
  EXPECT_EQ(value(conn_, rows_of_conflicts), "open|1|4|newer|" + created);
  EXPECT_EQ(count_rows(conn_, "sync_conflicts"), 1);

  // The link is still at revision 1, not 2, so the report is refused even though its remote
  // revision is newer.
  EXPECT_EQ(outcome(sync_.record_open_conflict(conn_, conflict(5, "moved"), 2)),
            "Database error: Custom Error: local sync revision changed while recording conflict");
  sync_conflict::Model unknown = conflict(5, "unknown");
  unknown.object_id = "no-such-object";
  EXPECT_EQ(outcome(sync_.record_open_conflict(conn_, unknown, 1)),
            "Database error: RecordNotFound Error: sync entity link");
  EXPECT_EQ(value(conn_, rows_of_conflicts), "open|1|4|newer|" + created);
}

TEST_F(SyncConflictTest, ClosingOnlyTouchesAnOpenConflictOfTheScope) {
  const std::int64_t open = add_conflict(kSyncScope, "object-1", 2, clock_.now());
  const std::int64_t foreign = add_conflict(kOtherSyncScope, "object-2", 2, clock_.now());
  clock_.advance(5s);
  // False stands for nothing closed: here the conflict belongs to another scope, and in the third
  // call it is already resolved. Neither is an error.
  EXPECT_EQ(*sync_.close_conflict_on(conn_, kSyncScope, foreign, "resolved_remote", clock_.now()), false);
  EXPECT_EQ(*sync_.close_conflict_on(conn_, kSyncScope, open, "resolved_remote", clock_.now()), true);
  EXPECT_EQ(*sync_.close_conflict_on(conn_, kSyncScope, open, "resolved_remote", clock_.now()), false);
  // Closing sets only the status and its time; the remote revision stays as recorded.
  EXPECT_EQ(value(conn_, fmt::format("SELECT status || ' ' || resolved_at || ' ' || remote_revision FROM "
                                     "sync_conflicts WHERE id = {}",
                                     open)),
            "resolved_remote " + format_stored_date_time(clock_.now()) + " 2");
  EXPECT_EQ(value(conn_, fmt::format("SELECT status FROM sync_conflicts WHERE id = {}", foreign)), "open");
}

TEST_F(LocalSyncRepositoryTest, StaleLinksOfLocalIdsAreDeletedUnlessKept) {
  // Of the five links only the second should go: the first is spared by its object id, the third
  // is not among the ids given, and the last two differ in scope or kind.
  const sync_entity_link::Model kept = link("fitness_set", 1);
  link("fitness_set", 2);
  link("fitness_set", 3);
  link("fitness_set", 2, kOtherSyncScope);
  link("note", 2);
  const std::vector<std::int64_t> ids{1, 2};
  auto deleted = sync_.delete_links_of_local_ids_on(conn_, kSyncScope, "fitness_set", ids, {kept.object_id});
  ASSERT_TRUE(deleted) << outcome(deleted);
  EXPECT_EQ(*deleted, 1u);
  // The remaining links are listed in the order they were made, so the third entry is the one of
  // the other scope with local id 2.
  EXPECT_EQ(value(conn_, "SELECT group_concat(kind || ':' || local_id) FROM (SELECT kind, local_id FROM "
                         "sync_entity_links ORDER BY id)"),
            "fitness_set:1,fitness_set:3,fitness_set:2,note:2");
  // No ids means that nothing is deleted, not that the whole kind is.
  EXPECT_EQ(*sync_.delete_links_of_local_ids_on(conn_, kSyncScope, "fitness_set", {}, {}), 0u);
}

TEST_F(SyncConflictTest, ClearingAScopeKeepsOtherScopesAndTheJournal) {
  // Both scopes are filled alike, so whatever differs afterwards comes from the clearing.
  for (std::string_view scope : {kSyncScope, kOtherSyncScope}) {
    ASSERT_TRUE(sync_.record_local_revision(conn_, scope, "note", 1, digest('a')));
    ASSERT_TRUE(sync_.set_state(conn_, scope, "cursor", "1"));
    add_conflict(scope, "object", 2, clock_.now());
    testing::exec(conn_, fmt::format("INSERT INTO sync_dirty_entities (account_scope, kind, local_id) VALUES "
                                     "('{}', 'note', 1)",
                                     scope));
  }
  ASSERT_EQ(outcome(sync_.clear_account_scope(conn_, kSyncScope)), "ok");
  for (std::string_view table : {"sync_conflicts", "sync_outbox", "sync_entity_links", "sync_local_state"}) {
    SCOPED_TRACE(table);
    // A single distinct scope proves two things at once: the cleared one is gone and the other
    // still has its rows in each table.
    EXPECT_EQ(rows(conn_, fmt::format("SELECT DISTINCT account_scope FROM {}", table)),
              std::vector<std::string>{std::string(kOtherSyncScope)});
  }
  // The journal entries of both scopes survive, so the cleared scope still knows which local
  // entities have changed.
  EXPECT_EQ(count_rows(conn_, "sync_dirty_entities"), 2);
}

}  // namespace
}  // namespace orlix::db
