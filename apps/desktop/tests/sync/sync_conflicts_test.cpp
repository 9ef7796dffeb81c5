// The conflict list, one conflict with its documents, and the two resolutions, over a real task that changed
// on both sides (its local title "Call Lea", the remote "Call Max").
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/sync/protocol.h"
#include "records/sync_conflict_listing.h"
#include "support/sync_page_builder.h"
#include "sync/domain/apply_envelope.h"
#include "sync/domain/conflicts.h"
#include "sync/domain/document_composers.h"
#include "sync/engine/sync_conflicts.h"
#include "sync/sync_domain_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::ConflictFailure;

// Stands for the device that sealed the remote revision. It differs from kOwn in the decision test
// at the end, where the device id alone decides one of the cases.
constexpr std::string_view kRemoteDevice = "01953f10-2c4d-7e88-a1b2-c3d4e5f6bbbb";

// Turns a resolution's result into text, so that one EXPECT_EQ covers success and failure and a
// mismatch prints the failure code. Success reads as "ok".
std::string failure_of(const engine::ConflictResult<void>& r) {
  return r ? "ok" : std::string(engine::conflict_failure_code(r.error()));
}

// Builds a conflict out of a real task, its link and an outbox row, so the engine calls run
// against rows that agree with each other. task_conflict() fills the members below, and tests then
// copy or alter them to make the one deviation they are about.
class SyncConflictsTest : public SyncDomainTest {
 protected:
  // Task 1 with its link at `local_revision`, an open conflict with a remote revision `remote_revision`
  // (a deletion when `remote_deleted`), and one queued outbox row of the object.
  std::int64_t task_conflict(std::int64_t local_revision = 5, std::int64_t remote_revision = 9,
                             bool remote_deleted = false) {
    // The task and its link must exist first, because the local document is composed from those
    // rows and the remote one is derived from it.
    task(1);
    link_ = link("task", 1);
    // A local revision above the synced one means the task changed here since revision 2. With the
    // defaults the two sides stand at 5 and 9, both grown from 2.
    exec("UPDATE sync_entity_links SET local_revision = ?, last_synced_revision = 2 WHERE id = ?",
         {db::SqlValue(local_revision), db::SqlValue(link_.id)});
    // Keeps the copy in step with the row just updated. Only local_revision is mirrored, so later
    // checks of the synced revision read the table instead of link_.
    link_.local_revision = local_revision;
    auto local = domain::compose_document(conn(), link_, kScope, kUser);
    EXPECT_TRUE(local);
    local_plaintext_ = local->plaintext;
    // A deletion carries no document, so the text is left empty and has to agree with the deleted
    // flag in the header below. A header and document that disagree make the conflict invalid.
    remote_plaintext_ = remote_deleted ? std::string() : retitled(local->plaintext);
    // The base of 2 matches the link's synced revision. Epoch 1 matters to the rotation test,
    // which compares it with the rotation's own epoch.
    header_ = SyncHeader{.protocol_version = 1, .object_id = link_.object_id, .kind = SyncObjectKind::Task,
                         .schema_version = 1, .base_revision = 2, .revision = static_cast<std::uint64_t>(remote_revision),
                         .key_epoch = 1, .device_id = std::string(kRemoteDevice), .modified_at = kT0,
                         .deleted = remote_deleted};
    EXPECT_TRUE(domain::record_conflict(conn(), kScope, header_, link_, local_plaintext_, remote_plaintext_));
    // Revision 3 is a leftover from before the conflict. It lets the tests see that a resolution
    // clears the old row: keeping local leaves only "10" queued, and taking remote outside a
    // rotation leaves nothing.
    exec("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, created_at, updated_at) "
         "VALUES (?, ?, 'task', 3, 'x', 'x', 'x')",
         {text(kScope), text(link_.object_id)});
    // The conflict recorded above has the highest id, since these tests add no conflict after it
    // before this read. The cast is there because the value is read back as text.
    return std::stoll(scalar("SELECT CAST(MAX(id) AS TEXT) AS v FROM sync_conflicts"));
  }

  // Swaps the first "Call Lea" for "Call Max" and leaves every other byte alone, so the two
  // documents differ in the title only. The text must contain "Call Lea": otherwise find() yields
  // npos and replace() throws std::out_of_range.
  static std::string retitled(std::string plaintext) {
    plaintext.replace(plaintext.find("Call Lea"), 8, "Call Max");
    return plaintext;
  }

  // Inserts the row directly instead of going through record_conflict, which allows an unreadable
  // header and needs no task or link. `created` sets the place in the list and `scope` the account
  // it belongs to.
  void raw_conflict(std::string_view object_id, std::string_view header_json, std::string_view remote_document,
                    time::Timestamp created = kT0, std::string_view scope = kScope) {
    exec("INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
         "local_document_json, remote_document_json, remote_header_json, status, created_at) "
         "VALUES (?, ?, 'task', 1, 2, '{}', ?, ?, 'open', ?)",
         {text(scope), text(object_id), text(remote_document), text(header_json), at(created)});
  }

  // Reads the row with id 1 only. A test in which the task is deleted and brought back looks it up
  // by owner instead.
  std::string title() { return scalar("SELECT title AS v FROM tasks WHERE id = 1"); }
  std::string status_of(std::int64_t id) {
    return scalar("SELECT status AS v FROM sync_conflicts WHERE id = ?", {db::SqlValue(id)});
  }

  // The link as task_conflict() last left it. Its id and object id remain usable after a
  // resolution, while its revisions are then out of date.
  db::sync_entity_link::Model link_;
  // The remote header as it was recorded. Tests change a copy and leave this one as the valid
  // starting point for the next case.
  SyncHeader header_;
  std::string local_plaintext_;
  std::string remote_plaintext_;
};

TEST_F(SyncConflictsTest, ListsTheNewestHundredAndFailsWholeOnAnUnreadableHeader) {
  auto none = engine::list_open_sync_conflicts(conn(), kScope);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const std::string header = json::to_text(SyncHeader{.protocol_version = 1, .object_id = "o", .revision = 2});
  // Creates object-0 to object-100, one second apart. With a limit of 100 and the newest first,
  // the list runs from object-100 down to object-1 and object-0 drops out.
  for (int i = 0; i < 101; ++i) raw_conflict("object-" + std::to_string(i), header, "{}", kT0 + std::chrono::seconds(i));
  // An hour newer than the rest, so it would head the list if the account scope were not applied.
  raw_conflict("foreign", header, "{}", kT0 + std::chrono::hours(1), kOtherScope);
  auto listed = engine::list_open_sync_conflicts(conn(), kScope);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 100u);
  EXPECT_EQ(listed->front().object_id, "object-100");
  EXPECT_EQ(listed->back().object_id, "object-1");
  // The list leaves the documents out; they come with load_sync_conflict() for a single conflict.
  EXPECT_FALSE(listed->front().documents_loaded);
  EXPECT_FALSE(listed->front().local_document.has_value());

  // The newest row of the account, so it falls within the hundred that are read. One bad header
  // fails the whole call instead of being skipped, so a caller does not take a shortened list for
  // a complete one.
  raw_conflict("broken", "{not json", "{}", kT0 + std::chrono::hours(2));
  auto failed = engine::list_open_sync_conflicts(conn(), kScope);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), ConflictFailure::InvalidConflict);
}

TEST_F(SyncConflictsTest, OneConflictShowsTheCurrentLocalDocumentItsDigestAndTheRemoteDocument) {
  const std::int64_t id = task_conflict();
  exec("UPDATE tasks SET title = 'Call Lea today' WHERE id = 1");  // the view composes what is there now
  auto view = engine::load_sync_conflict(conn(), kScope, kUser, id);
  ASSERT_TRUE(view) << engine::conflict_failure_code(view.error());
  EXPECT_TRUE(view->documents_loaded);
  EXPECT_FALSE(view->remote_deleted);
  EXPECT_EQ((*view->local_document)["title"], "Call Lea today");
  EXPECT_EQ((*view->remote_document)["title"], "Call Max");
  // Composes the document independently from a freshly read link, after the title update, so the
  // digest has to be that of the current task and not of the text stored with the conflict.
  auto found = db::LocalSyncRepository().find_link_by_object_id(conn(), kScope, link_.object_id);
  auto composed = domain::compose_document(conn(), **found, kScope, kUser);
  EXPECT_EQ(view->local_snapshot_sha256, composed->digest);
  EXPECT_EQ(view->local_revision, 5);
  EXPECT_EQ(view->remote_revision, 9);
}

TEST_F(SyncConflictsTest, ConflictsThatCannotBeShownAreInvalid) {
  const std::int64_t id = task_conflict();
  // Marks the remote side as deleted while the conflict row still holds a document, a
  // contradiction that has to be refused.
  const std::string deleted_header = [&] {
    SyncHeader h = header_;
    h.deleted = true;
    return json::to_text(h);
  }();
  struct Case {
    const char* name;
    const char* sql;  // applied to the conflict before it is read; empty: read another id
    std::int64_t asked;
  };
  const Case kCases[] = {
      {"unknown id", "", 4040},
      {"resolved", "UPDATE sync_conflicts SET status = 'resolved_local' WHERE id = ?", id},
      {"another account", "UPDATE sync_conflicts SET account_scope = 'auth:other' WHERE id = ?", id},
      {"deleted header with a document", "UPDATE sync_conflicts SET remote_header_json = ?2 WHERE id = ?1", id},
      {"undeleted header without a document", "UPDATE sync_conflicts SET remote_document_json = ' ' WHERE id = ?",
       id},
      {"document not JSON", "UPDATE sync_conflicts SET remote_document_json = '{\"title\"' WHERE id = ?", id},
      {"link of another kind", "UPDATE sync_entity_links SET kind = 'note' WHERE id = (SELECT MAX(id) FROM "
                               "sync_entity_links) AND ?1 = ?1",
       id},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases damage the same conflict or its link, so each runs inside a savepoint and the next
    // starts from the valid rows again.
    exec("SAVEPOINT c");
    if (*c.sql) {
      // The id is bound for each statement, which is why the link case carries the otherwise
      // pointless "?1 = ?1". The second value is added only where the SQL names ?2, because SQLite
      // rejects a binding for a parameter the statement does not have.
      std::vector<db::SqlValue> params{db::SqlValue(id)};
      if (std::string_view(c.sql).find("?2") != std::string_view::npos) params.push_back(text(deleted_header));
      exec(c.sql, params);
    }
    auto view = engine::load_sync_conflict(conn(), kScope, kUser, c.asked);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error(), ConflictFailure::InvalidConflict);
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it, so
    // the name can be used again without nesting.
    exec("ROLLBACK TO c");
    exec("RELEASE c");
  }
}

TEST_F(SyncConflictsTest, ARemoteDeletionShowsNoRemoteDocument) {
  // Here the deleted flag and the missing document agree, so the conflict is valid and can be
  // shown, unlike the mismatched pairs in the test before.
  const std::int64_t id = task_conflict(5, 9, /*remote_deleted=*/true);
  auto view = engine::load_sync_conflict(conn(), kScope, kUser, id);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->remote_deleted);
  EXPECT_FALSE(view->remote_document.has_value());
  EXPECT_TRUE(view->local_document.has_value());
}

TEST_F(SyncConflictsTest, KeepLocalQueuesTheLocalVersionAboveTheRemoteRevisionOnce) {
  const std::int64_t id = task_conflict(5, 9);
  ASSERT_EQ(failure_of(engine::keep_local_version(conn(), kScope, id)), "ok");
  // The kept version must be newer than what the service holds: remote revision 9 becomes the
  // synced one and the local version moves from 5 to 10. At 5 it would lie below the revision it
  // is meant to replace.
  EXPECT_EQ(scalar("SELECT local_revision || '/' || last_synced_revision AS v FROM sync_entity_links WHERE id = ?",
                   {db::SqlValue(link_.id)}),
            "10/9");
  EXPECT_EQ(scalar("SELECT group_concat(revision) AS v FROM sync_outbox"), "10");
  EXPECT_EQ(status_of(id), "resolved_local");
  EXPECT_EQ(title(), "Call Lea");
  // A resolved conflict cannot be resolved again in either direction, so a repeated call queues no
  // second version.
  EXPECT_EQ(failure_of(engine::keep_local_version(conn(), kScope, id)), "invalid_conflict");
  // The snapshot matches nothing, yet the answer is invalid_conflict and not conflict_changed:
  // that the conflict is no longer open takes precedence over the snapshot.
  EXPECT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, std::string(64, 'a'), std::nullopt)),
            "invalid_conflict");
}

// The version kept builds on the remote document it was kept over: that document sealed again (as a key
// rotation seals every object) arrives as no second question, and the kept version is queued over it; a
// remote change of the content is a new conflict.
TEST_F(SyncConflictsTest, AKeptVersionGoesOutOverItsRemoteDocumentSealedAgain) {
  struct Case {
    const char* name;
    bool same_document;
    std::uint64_t conflicts;
    std::uint64_t queued_again;
    const char* revisions;  // the link's local/synced revision after the page
    const char* outbox;     // the object's queued revisions
    const char* statuses;   // of the object's conflicts, oldest first
  };
  const Case kCases[] = {
      {"the remote document sealed again", true, 0, 1, "13/12", "13", "resolved_local"},
      {"new remote content", false, 1, 0, "10/9", "", "resolved_local,open"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh start, as task_conflict() creates task 1 again and the link and
    // outbox queries below have no WHERE clause.
    for (const char* table : {"sync_conflicts", "sync_outbox", "sync_entity_links", "tasks"}) {
      exec(std::string("DELETE FROM ") + table);
    }
    const std::int64_t id = task_conflict(5, 9);
    ASSERT_EQ(failure_of(engine::keep_local_version(conn(), kScope, id)), "ok");

    // The same object arrives at revision 12, built on 9 and under a new key epoch. The kept
    // version was queued as 10, which is no longer above the remote, so with an unchanged document
    // it moves to 13 over 12.
    SyncHeader sealed_again = header_;
    sealed_again.base_revision = 9;
    sealed_again.revision = 12;
    sealed_again.key_epoch = 2;
    std::string plaintext = remote_plaintext_;
    // Changed content is something the user has not decided on. The link stays at 10/9, the queued
    // 10 is withdrawn and a second conflict opens beside the resolved one.
    if (!c.same_document) plaintext.replace(plaintext.find("Call Max"), 8, "Call Ada");
    orlix::testing::SyncPageBuilder page;
    page.add(sealed_again, plaintext, 20);
    auto applied = domain::apply_remote_envelope(conn(), kScope, kUser, page.changes(), page.root_key(), 2, false);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->conflicts, c.conflicts);
    EXPECT_EQ(applied->queued_again, c.queued_again);
    // In both cases the page leaves the local title as it was; only the link, the outbox and the
    // conflicts move.
    EXPECT_EQ(title(), "Call Lea");
    EXPECT_EQ(scalar("SELECT local_revision || '/' || last_synced_revision AS v FROM sync_entity_links"),
              c.revisions);
    EXPECT_EQ(scalar("SELECT COALESCE(group_concat(revision), '') AS v FROM sync_outbox"), c.outbox);
    // The inner query fixes the order by id before the statuses are joined, which the expected
    // "resolved_local,open" depends on.
    EXPECT_EQ(scalar("SELECT group_concat(status) AS v FROM (SELECT status FROM sync_conflicts ORDER BY id)"),
              c.statuses);
  }
}

TEST_F(SyncConflictsTest, UseRemoteNeedsTheSnapshotTheUserSaw) {
  const std::int64_t id = task_conflict();
  // The digest of the local document as shown to the user. Passing it back proves which local text
  // the user agreed to give up.
  const std::string seen = *engine::load_sync_conflict(conn(), kScope, kUser, id)->local_snapshot_sha256;
  const std::string outbox_before = scalar("SELECT group_concat(id) AS v FROM sync_outbox");
  struct Case {
    const char* name;
    std::optional<std::string> snapshot;
  };
  // Covers a missing snapshot, one a character short, one a character long, and one of the right
  // length that differs. The answer is the same for each, and the conflict stays open for another
  // try.
  const Case kCases[] = {
      {"absent or null", std::nullopt},
      {"63 bytes", seen.substr(1)},
      {"65 bytes", seen + "0"},
      {"another digest", std::string(64, '0')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, c.snapshot, std::nullopt)),
              "conflict_changed");
    EXPECT_EQ(status_of(id), "open");
    EXPECT_EQ(title(), "Call Lea");
  }
  exec("UPDATE tasks SET title = 'Call Lea now' WHERE id = 1");  // edited after the user looked
  EXPECT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, seen, std::nullopt)), "conflict_changed");
  exec("UPDATE tasks SET title = 'Call Lea' WHERE id = 1");
  // Compares row ids, not just a count, so a refusal that deleted the queued row and inserted
  // another would show up too.
  EXPECT_EQ(scalar("SELECT group_concat(id) AS v FROM sync_outbox"), outbox_before);

  // Looks again after the edits, since the snapshot has to match the document as it is composed at
  // the moment of the call.
  const std::string now_seen = *engine::load_sync_conflict(conn(), kScope, kUser, id)->local_snapshot_sha256;
  ASSERT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, now_seen, std::nullopt)), "ok");
  EXPECT_EQ(title(), "Call Max");
  EXPECT_EQ(status_of(id), "resolved_remote");
  EXPECT_EQ(scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM sync_outbox"), "0");
  // The link takes over the remote revision on both sides, 5 becoming 9, so no local change is
  // left to send. The queued revision 3 went with it.
  EXPECT_EQ(scalar("SELECT local_revision || '/' || last_synced_revision AS v FROM sync_entity_links WHERE id = ?",
                   {db::SqlValue(link_.id)}),
            "9/9");
  EXPECT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, now_seen, std::nullopt)),
            "invalid_conflict");
}

// The remote version (sealed at epoch 1) taken while a rotation this device owns is under way goes out again
// on top of itself, in the resolution's transaction; outside a rotation, or at the rotation's own epoch, it
// is simply the synced version.
TEST_F(SyncConflictsTest, UseRemoteQueuesAVersionSealedBeforeTheOwnedRotationAgain) {
  // The version was sealed at epoch 1. Under a rotation to epoch 2 it is behind and is queued as
  // 10 over 9; under a rotation to epoch 1 it is already current and the link rests at 9/9. A
  // deletion follows the same rule.
  const struct {
    const char* name;
    // The epoch that this device's rotation is moving to; nullopt when no rotation is under way.
    std::optional<std::uint32_t> rotation_epoch;
    bool remote_deleted;
    const char* revisions;  // the link's local/synced revision after the resolution
    const char* outbox;     // the object's queued revisions
  } cases[] = {
      {"no rotation", std::nullopt, false, "9/9", ""},
      {"a rotation to epoch 2", 2, false, "10/9", "10"},
      {"a rotation at the version's own epoch", 1, false, "9/9", ""},
      {"a deletion, under a rotation to epoch 2", 2, true, "10/9", "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"sync_conflicts", "sync_outbox", "sync_entity_links", "tasks"}) {
      exec(std::string("DELETE FROM ") + table);
    }
    const std::int64_t id = task_conflict(5, 9, c.remote_deleted);
    const std::string seen = *engine::load_sync_conflict(conn(), kScope, kUser, id)->local_snapshot_sha256;
    ASSERT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, seen, c.rotation_epoch)), "ok");
    // Taking a remote deletion sets deleted_at and keeps the task's row, so the query still finds
    // it. The title is checked only for the other cases, as a deletion brings no document to take
    // one from.
    EXPECT_EQ(scalar("SELECT CAST(deleted_at IS NOT NULL AS TEXT) AS v FROM tasks"), c.remote_deleted ? "1" : "0");
    if (!c.remote_deleted) {
      EXPECT_EQ(title(), "Call Max");
    }
    EXPECT_EQ(status_of(id), "resolved_remote");
    EXPECT_EQ(scalar("SELECT local_revision || '/' || last_synced_revision AS v FROM sync_entity_links"),
              c.revisions);
    EXPECT_EQ(scalar("SELECT COALESCE(group_concat(revision), '') AS v FROM sync_outbox"), c.outbox);
  }
}

TEST_F(SyncConflictsTest, UseRemoteRefusesAHeaderThatIsNotThisConflicts) {
  const std::int64_t id = task_conflict();
  // Taken before the header is altered and still valid afterwards, because the task does not
  // change. The refusals below therefore come from the header and not from a stale snapshot.
  const std::string seen = *engine::load_sync_conflict(conn(), kScope, kUser, id)->local_snapshot_sha256;
  struct Case {
    const char* name;
    void (*change)(SyncHeader&);
  };
  // The conflict row itself records a task at revision 9, and each case makes the header
  // contradict it in one field. The largest unsigned value also has no place in SQLite's signed
  // 64-bit integers.
  const Case kCases[] = {
      {"another revision", [](SyncHeader& h) { h.revision = 10; }},
      {"revision beyond 64 bits", [](SyncHeader& h) { h.revision = std::numeric_limits<std::uint64_t>::max(); }},
      {"another object", [](SyncHeader& h) { h.object_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f6cccc"; }},
      {"another kind", [](SyncHeader& h) { h.kind = SyncObjectKind::Note; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts from the valid header each time, so the changes do not add up from case to case.
    SyncHeader changed = header_;
    c.change(changed);
    exec("UPDATE sync_conflicts SET remote_header_json = ? WHERE id = ?", {text(json::to_text(changed)),
                                                                         db::SqlValue(id)});
    EXPECT_EQ(failure_of(engine::take_remote_version(conn(), kScope, kUser, id, seen, std::nullopt)),
              "invalid_conflict");
    EXPECT_EQ(status_of(id), "open");
  }
}

TEST_F(SyncConflictsTest, ALocallyDeletedEntityShowsNoDocumentAndTheRemoteVersionBringsItBack) {
  const std::int64_t id = task_conflict();
  // Removes the row outright, unlike a deletion marked with deleted_at, so there is nothing left
  // to compose a document from.
  exec("DELETE FROM tasks WHERE id = 1");
  auto view = engine::load_sync_conflict(conn(), kScope, kUser, id);
  ASSERT_TRUE(view) << engine::conflict_failure_code(view.error());
  EXPECT_FALSE(view->local_document.has_value());
  // A missing document still has a snapshot, so the caller can confirm what it saw in the same way
  // as for a task that exists.
  EXPECT_EQ(view->local_snapshot_sha256, domain::digest(""));
  EXPECT_EQ((*view->remote_document)["title"], "Call Max");

  ASSERT_EQ(
      failure_of(engine::take_remote_version(conn(), kScope, kUser, id, view->local_snapshot_sha256, std::nullopt)),
      "ok");
  // Finds the task by its owner, so the check does not depend on the row returning under its
  // former id.
  EXPECT_EQ(scalar("SELECT title AS v FROM tasks WHERE owner_key = ?", {text(kScope)}), "Call Max");
  EXPECT_EQ(status_of(id), "resolved_remote");
}

// Text that is blank, text holding one JSON value and text that is neither have to stay distinct.
// A JSON null counts as a value, and whitespace around a value is accepted, but anything else
// after it is not.
TEST(SyncConflictDocument, BlankIsNoneOneValueIsKeptAnythingElseIsInvalid) {
  struct Case {
    const char* text;
    const char* expect;  // "none", the value's compact JSON, or the failure
  };
  const Case kCases[] = {
      {"", "none"},       {" \n\t", "none"},           {"{\"a\":1}", "{\"a\":1}"}, {" [1] \n", "[1]"},
      {"null", "null"},   {"{\"a\":1} x", "invalid_conflict"}, {"{\"a\":", "invalid_conflict"},
      {"1 2", "invalid_conflict"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto parsed = records::parse_conflict_document(c.text);
    // The result nests two levels: the outer one tells failure from success, the inner one tells
    // no document from a document. dump() writes compact JSON, so " [1] \n" comes back as "[1]".
    const std::string got = !parsed ? parsed.error() : !*parsed ? "none" : (*parsed)->dump();
    EXPECT_EQ(got, c.expect);
  }
}

}  // namespace
}  // namespace orlix::sync::testing

namespace orlix::sync::testing {
namespace {

// Which received revisions a local change already builds on: one that repeats the content last synced, or one
// of this device's own that it never saw acknowledged. Anything else that differs stays a conflict.
TEST(SyncConflictDecision, ALocalChangeBuildsOnWhatItLastSyncedAndOnItsOwnUnacknowledgedRevisions) {
  constexpr std::string_view kOwn = "01953f10-2c4d-7e88-a1b2-c3d4e5f6aaaa";
  const std::string synced(64, 'a');
  const std::string other(64, 'b');
  // With 3 last synced and 6 the local revision, revisions 4 to 6 are those this device may have
  // sent without seeing an answer.
  db::sync_entity_link::Model link;
  link.local_revision = 6;
  link.last_synced_revision = 3;
  link.synced_plaintext_sha256 = synced;
  struct Case {
    const char* name;
    std::string_view device;
    std::uint64_t revision;
    std::string digest;
    std::string_view own;
    bool builds_on;
  };
  // Own revisions count up to and including 6, so 7 is refused even under the device's own id.
  // Another device's revision 4 is accepted only when its digest equals the synced one, and with
  // an empty own id the first device rule cannot apply.
  const Case kCases[] = {
      {"another device repeats what was synced", kRemoteDevice, 4, synced, kOwn, true},
      {"this device's own unacknowledged revision", kOwn, 4, other, kOwn, true},
      {"this device's own at its local revision", kOwn, 6, other, kOwn, true},
      {"another device's new content", kRemoteDevice, 4, other, kOwn, false},
      {"a revision above anything this device queued", kOwn, 7, other, kOwn, false},
      {"no own id given", kOwn, 4, other, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SyncHeader header;
    header.device_id = std::string(c.device);
    header.revision = c.revision;
    EXPECT_EQ(domain::builds_on_remote(header, c.digest, link, c.own), c.builds_on);
  }
  // The same device, revision and digest as in the first case, which was accepted. Without a
  // stored digest there is nothing to compare with, so the answer turns to false and the change
  // stays a conflict.
  link.synced_plaintext_sha256.reset();
  SyncHeader unknown;
  unknown.device_id = std::string(kRemoteDevice);
  unknown.revision = 4;
  EXPECT_FALSE(domain::builds_on_remote(unknown, synced, link, kOwn)) << "nothing is known of the synced content";
}

}  // namespace
}  // namespace orlix::sync::testing
