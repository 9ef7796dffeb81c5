// A conflict between two devices of one account end to end, each an `orlix-cli session` process with its own
// HOME and private keyring: both rename one synced note before syncing, the second to sync finds the conflict,
// shows it and keeps its own version, which then reaches the first. Erasing the cloud data from the first
// device then leaves the second unregistered at the service.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orlix/json/convert.h"
#include "support/synced_note_fixture.h"
#include "sync_cli_devices.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

constexpr const char* kConflictSessionGenerationArgs = R"({"expectedAuthGeneration":1})";

// The titles the notes commands give on `device`, in the order of get_notes.
std::vector<std::string> listed_note_titles(SyncCliDevice& device) {
  std::vector<std::string> titles;
  const auto notes = device.ok("get_notes", "{}");
  for (const auto& note : notes.is_array() ? notes : json::Value::array()) {
    titles.push_back(note["title"].get<std::string>());
  }
  EXPECT_TRUE(notes.is_array()) << device.name() << ": " << notes;
  return titles;
}

// The local id of the note titled `title` on `device`.
std::int64_t note_id_titled(SyncCliDevice& device, const std::string& title) {
  const auto found = device.rows("SELECT id FROM notes WHERE title = ?", {db::SqlValue(title)});
  EXPECT_EQ(found.size(), 1u) << device.name() << " has " << found.size() << " notes titled " << title;
  return found.size() == 1 ? std::stoll(found.front()) : -1;
}

class SyncConflictSession : public TwoSyncCliDevices {};

TEST_F(SyncConflictSession, BothRenameOneNoteSecondKeepsItsOwnTitleThenCloudErasureUnregistersIt) {
  a_.start();
  b_.start();
  ASSERT_FALSE(share_sync_key().empty());
  a_.make_crane_note();
  a_.sync_now();
  b_.sync_now();
  const std::int64_t on_b = note_id_titled(b_, "Harbour crane review");
  ASSERT_GT(on_b, 0);

  // Both rename the note; A's title reaches the service first, so B's run meets it as a conflict and keeps
  // its own title meanwhile.
  a_.exec("UPDATE notes SET title = 'Crane review (from A)' WHERE id = 1");
  b_.exec("UPDATE notes SET title = 'Crane review (from B)' WHERE id = ?", {db::SqlValue(on_b)});
  EXPECT_EQ(a_.sync_now()["conflicts"], 0);
  EXPECT_EQ(b_.sync_now()["conflicts"], 1);
  EXPECT_EQ(listed_note_titles(b_), std::vector<std::string>{"Crane review (from B)"});

  const auto listed = b_.ok("list_sync_conflicts", kConflictSessionGenerationArgs);
  ASSERT_TRUE(listed.is_array() && listed.size() == 1) << listed;
  const auto& summary = listed[0];
  const auto object = b_.rows("SELECT object_id FROM sync_entity_links WHERE kind = 'note' AND local_id = ?",
                              {db::SqlValue(on_b)});
  EXPECT_EQ(std::vector<std::string>{summary["objectId"].get<std::string>()}, object);
  EXPECT_EQ(summary["kind"], "note");
  EXPECT_EQ(summary["documentsLoaded"], false);
  EXPECT_TRUE(summary["localDocument"].is_null()) << summary;
  EXPECT_GT(summary["remoteRevision"].get<std::int64_t>(), 0);

  const std::string id = std::to_string(summary["id"].get<std::int64_t>());
  const auto shown = b_.ok("get_sync_conflict", R"({"conflictId":)" + id + R"(,"expectedAuthGeneration":1})");
  EXPECT_EQ(shown["id"], summary["id"]);
  EXPECT_EQ(shown["documentsLoaded"], true);
  EXPECT_EQ(shown["remoteDeleted"], false);
  EXPECT_EQ(shown["localDocument"]["title"], "Crane review (from B)") << shown;
  EXPECT_EQ(shown["remoteDocument"]["title"], "Crane review (from A)") << shown;
  ASSERT_TRUE(shown["localSnapshotSha256"].is_string()) << shown;
  const std::string snapshot = shown["localSnapshotSha256"].get<std::string>();
  EXPECT_EQ(snapshot.size(), 64u) << snapshot;

  // Keeping the local title queues it above the remote revision, and the follow-up sync pushes it.
  const auto resolved = b_.ok("resolve_sync_conflict",
                              R"({"conflictId":)" + id + R"(,"strategy":"keep_local","expectedLocalSnapshotSha256":")" +
                                  snapshot + R"(","expectedAuthGeneration":1})");
  EXPECT_TRUE(resolved["syncErrorCode"].is_null()) << resolved;
  ASSERT_TRUE(resolved["sync"].is_object()) << resolved;
  EXPECT_EQ(resolved["sync"]["pushed"], 1) << resolved;
  EXPECT_EQ(resolved["sync"]["pending"], 0) << resolved;
  EXPECT_EQ(b_.ok("list_sync_conflicts", kConflictSessionGenerationArgs), json::Value::array());
  EXPECT_EQ(b_.call("get_sync_conflict", R"({"conflictId":)" + id + R"(,"expectedAuthGeneration":1})"),
            "err:invalid_conflict");

  const auto on_a = a_.sync_now();
  EXPECT_EQ(on_a["pulled"], 1) << on_a;
  EXPECT_EQ(on_a["conflicts"], 0) << on_a;
  EXPECT_EQ(listed_note_titles(a_), std::vector<std::string>{"Crane review (from B)"});
  EXPECT_EQ(listed_note_titles(b_), std::vector<std::string>{"Crane review (from B)"});
  EXPECT_EQ(a_.ok("get_note", R"({"id":1})")["title"], "Crane review (from B)");
  expect_same_data();

  // A erases the account's cloud data and its own sync state; the service then knows no device of the account,
  // so B's next run is refused as unregistered.
  EXPECT_EQ(a_.call("delete_sync_cloud_data", R"({"confirmation":"delete","expectedAuthGeneration":1})"),
            "err:confirmation_required");
  EXPECT_EQ(a_.ok("delete_sync_cloud_data", R"({"confirmation":" DELETE ","expectedAuthGeneration":1})"),
            json::Value());
  EXPECT_EQ(a_.rows("SELECT COUNT(*) FROM sync_local_state"), std::vector<std::string>{"0"});
  EXPECT_EQ(a_.rows("SELECT COUNT(*) FROM sync_entity_links"), std::vector<std::string>{"0"});
  EXPECT_EQ(listed_note_titles(a_), std::vector<std::string>{"Crane review (from B)"}) << "the notes stay";
  EXPECT_EQ(sync_.key_epoch(std::string(kSyncCliAccount)), 0u);
  EXPECT_EQ(b_.call_when_free("sync_now", kConflictSessionGenerationArgs), "err:device_unregistered");
  EXPECT_EQ(listed_note_titles(b_), std::vector<std::string>{"Crane review (from B)"});

  a_.stop();
  b_.stop();
  EXPECT_TRUE(sync_.plaintexts_never_seen({"Harbour crane review", "Crane review (from A)", "Crane review (from B)",
                                           "The harbour crane budget was approved", "cranework",
                                           "Order the crane cables", kQuaysideExercise}));
}

}  // namespace
}  // namespace orlix::testing
