// A revocation while another device keeps syncing, end to end with `orlix-cli session` devices of one
// account: A revokes B, and while the service holds A's revocation request C renames a note and makes a new
// one and pushes both under the old key. The rotation finishes, and A, C (with the new code) and a new device
// D hold both changes, with nothing pending and no conflict. The same when the window's change meets an
// unsent edit of A, which A settles by taking the remote version, or an unsent edit of C, which C keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_cli_devices.h"

namespace orlix::testing {
namespace {

using Rows = std::vector<std::string>;

class SyncRotationWindowSession : public TwoSyncCliDevices {
 protected:
  static Rows titles(SyncCliDevice& device) { return device.rows("SELECT title FROM notes ORDER BY title"); }
  static Rows open_conflicts(SyncCliDevice& device) {
    return device.rows("SELECT COUNT(*) FROM sync_conflicts WHERE status = 'open'");
  }
  // C and a new device D take the new code; then A, C and D each end a run settled with the notes `expected`.
  void expect_new_key_devices_hold(SyncCliDevice& c, SyncCliDevice& d, const std::string& code,
                                   const Rows& expected) {
    c.ok("import_sync_recovery_code", import_args(code));
    c.sync_now();
    d.start();
    d.ok("import_sync_recovery_code", import_args(code));
    d.sync_now();
    for (SyncCliDevice* device : {&a_, &c, &d}) {
      SCOPED_TRACE(device->name());
      const auto summary = device->sync_now();
      EXPECT_EQ(summary["pending"], 0) << summary;
      EXPECT_EQ(summary["conflicts"], 0) << summary;
      EXPECT_EQ(titles(*device), expected);
      EXPECT_EQ(open_conflicts(*device), Rows{"0"});
    }
  }
};

TEST_F(SyncRotationWindowSession, ChangesPushedWhileTheRevocationIsOnItsWayReachEveryDeviceOfTheNewKey) {
  SyncCliDevice c{"C", sync_.base_url()};
  SyncCliDevice d{"D", sync_.base_url()};
  ASSERT_FALSE(start_three_with_a_note(c).empty());
  ASSERT_EQ(titles(c), Rows{"Harbour crane review"});

  // A's revocation waits at the service, after A's last pull under the old key; C's changes go in meanwhile.
  const std::string second_code = revoke_while(sync_, a_, b_, [&c] {
    c.exec("UPDATE notes SET title = 'Crane review (written on C)'");
    c.make_note(100, "Quay lighting plan", "The quay lights are due in March");
    const auto pushed = c.sync_now();
    EXPECT_EQ(pushed["pushed"], 2) << pushed;
  });
  ASSERT_FALSE(second_code.empty());

  finish_rotation(sync_, a_);
  expect_new_key_devices_hold(c, d, second_code, Rows{"Crane review (written on C)", "Quay lighting plan"});
  for (SyncCliDevice* device : {&a_, &b_, &c, &d}) device->stop();
}

// B, the device being revoked, retitles the note in the window while A edits it without sending; A's run
// after the request shows the conflict, and A takes B's version. That version goes out again under the new
// key: no change the service holds is left at the old epoch.
TEST_F(SyncRotationWindowSession, TheWindowsVersionTheOwnerTakesEndsUnderTheNewKeyOnEveryDevice) {
  SyncCliDevice c{"C", sync_.base_url()};
  SyncCliDevice d{"D", sync_.base_url()};
  ASSERT_FALSE(start_three_with_a_note(c).empty());

  const std::string second_code = revoke_while(sync_, a_, b_, [this] {
    b_.exec("UPDATE notes SET title = 'Crane review (written on B)'");
    EXPECT_EQ(b_.sync_now()["pushed"], 1);
    a_.exec("UPDATE notes SET title = 'Crane review (draft on A)'");
  });
  ASSERT_FALSE(second_code.empty());

  const Rows open = a_.rows("SELECT id FROM sync_conflicts WHERE status = 'open'");
  ASSERT_EQ(open.size(), 1u) << "A pulled B's retitle under the old key";
  const auto shown = a_.ok("get_sync_conflict", R"({"conflictId":)" + open[0] + R"(,"expectedAuthGeneration":1})");
  ASSERT_TRUE(shown["localSnapshotSha256"].is_string()) << shown;
  a_.ok("resolve_sync_conflict", R"({"conflictId":)" + open[0] +
                                     R"(,"strategy":"use_remote","expectedLocalSnapshotSha256":")" +
                                     shown["localSnapshotSha256"].get<std::string>() +
                                     R"(","expectedAuthGeneration":1})");
  finish_rotation(sync_, a_);
  expect_feed_at_the_new_epoch(sync_);
  expect_new_key_devices_hold(c, d, second_code, Rows{"Crane review (written on B)"});
  for (SyncCliDevice* device : {&a_, &b_, &c, &d}) device->stop();
}

// C holds an unsent edit of the note when B's window retitle lands, and keeps its own version while its runs
// still need the new code; A then seals B's version again under the new key. C's choice holds: once C has the
// new code its version goes out over that re-seal and reaches A and a new device D, without a second question.
TEST_F(SyncRotationWindowSession, AVersionKeptOverTheWindowsVersionReachesEveryDeviceWithoutASecondQuestion) {
  SyncCliDevice c{"C", sync_.base_url()};
  SyncCliDevice d{"D", sync_.base_url()};
  ASSERT_FALSE(start_three_with_a_note(c).empty());

  const std::string second_code = revoke_while(sync_, a_, b_, [this, &c] {
    b_.exec("UPDATE notes SET title = 'Crane review (written on B)'");
    EXPECT_EQ(b_.sync_now()["pushed"], 1);
    c.exec("UPDATE notes SET title = 'Crane review (written on C)'");
    const auto shown = c.sync_now();
    EXPECT_EQ(shown["conflicts"], 1) << shown;
  });
  ASSERT_FALSE(second_code.empty());
  const Rows open = c.rows("SELECT id FROM sync_conflicts WHERE status = 'open'");
  ASSERT_EQ(open.size(), 1u) << "C pulled B's retitle over its unsent one";
  const auto kept = c.ok("resolve_sync_conflict",
                         R"({"conflictId":)" + open[0] + R"(,"strategy":"keep_local","expectedAuthGeneration":1})");
  EXPECT_EQ(kept["syncErrorCode"], "recovery_required") << kept;

  finish_rotation(sync_, a_);
  EXPECT_EQ(titles(a_), Rows{"Crane review (written on B)"}) << "A holds B's version, sealed again";
  expect_new_key_devices_hold(c, d, second_code, Rows{"Crane review (written on C)"});
  EXPECT_EQ(c.rows("SELECT status FROM sync_conflicts"), Rows{"resolved_local"}) << "one question, answered once";
  expect_feed_at_the_new_epoch(sync_);
  for (SyncCliDevice* device : {&a_, &b_, &c, &d}) device->stop();
}

}  // namespace
}  // namespace orlix::testing
