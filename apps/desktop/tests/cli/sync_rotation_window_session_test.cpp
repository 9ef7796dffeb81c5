// A revocation while another device keeps syncing, end to end with `orlix-cli session` devices of one
// account: A revokes B, and while the service holds A's revocation request C renames a note and makes a new
// one and pushes both under the old key. The rotation finishes, and A, C (with the new code) and a new device
// D hold both changes, with nothing pending and no conflict. The same when the window's change meets an
// unsent edit of A, which A settles by taking the remote version, or an unsent edit of C, which C keeps.
#include <gtest/gtest.h>

#include <functional>
#include <future>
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
  // A's runs until the service no longer reports the rotation as pending, at most five of them.
  void finish_rotation_on_a() {
    for (int run = 0; run < 5 && sync_.rotation_pending(std::string(kSyncCliAccount)); ++run) a_.sync_now();
    ASSERT_FALSE(sync_.rotation_pending(std::string(kSyncCliAccount))) << "the rotation finishes";
    ASSERT_EQ(sync_.key_epoch(std::string(kSyncCliAccount)), 2u);
  }
  // Every change the service holds is sealed under the new key.
  void expect_feed_at_the_new_epoch() {
    const auto feed = sync_.feed(std::string(kSyncCliAccount));
    EXPECT_FALSE(feed.empty());
    for (const auto& change : feed) {
      EXPECT_EQ(change.envelope.header.key_epoch, 2u) << change.envelope.header.object_id;
    }
  }
  // A revokes B and waits at the service while `in_window` runs; the new key's recovery code (empty, and a
  // failed test, when the revocation failed).
  std::string revoke_b_while(const std::function<void()>& in_window) {
    auto& revocation = sync_.hold("DELETE", "/devices/" + b_.state("device_id"));
    auto revoking = std::async(std::launch::async, [this] {
      return a_.ok("revoke_sync_device",
                   R"({"deviceId":")" + b_.state("device_id") + R"(","expectedAuthGeneration":1})");
    });
    revocation.wait_reached();
    in_window();
    revocation.open();
    const auto revoked = revoking.get();
    const bool answered = revoked.is_object() && revoked["recoveryCode"].is_string();
    EXPECT_TRUE(answered) << revoked;
    return answered ? revoked["recoveryCode"].get<std::string>() : std::string();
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
  const std::string second_code = revoke_b_while([&c] {
    c.exec("UPDATE notes SET title = 'Crane review (written on C)'");
    c.make_note(100, "Quay lighting plan", "The quay lights are due in March");
    const auto pushed = c.sync_now();
    EXPECT_EQ(pushed["pushed"], 2) << pushed;
  });
  ASSERT_FALSE(second_code.empty());

  finish_rotation_on_a();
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

  const std::string second_code = revoke_b_while([this] {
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
  finish_rotation_on_a();
  expect_feed_at_the_new_epoch();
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

  const std::string second_code = revoke_b_while([this, &c] {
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

  finish_rotation_on_a();
  EXPECT_EQ(titles(a_), Rows{"Crane review (written on B)"}) << "A holds B's version, sealed again";
  expect_new_key_devices_hold(c, d, second_code, Rows{"Crane review (written on C)"});
  EXPECT_EQ(c.rows("SELECT status FROM sync_conflicts"), Rows{"resolved_local"}) << "one question, answered once";
  expect_feed_at_the_new_epoch();
  for (SyncCliDevice* device : {&a_, &b_, &c, &d}) device->stop();
}

}  // namespace
}  // namespace orlix::testing
