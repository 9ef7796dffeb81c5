// What a device changed reaches the others whatever came between, end to end with `orlix-cli session`
// devices of one account: A is killed after the service applied its push and before it read the reply, and
// the note is edited again before A comes back; C edits a note while it is away during a revocation, and comes
// back with the new code. Neither edit becomes a conflict, and every device ends with it.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "sync_cli_devices.h"

namespace orlix::testing {
namespace {

using Rows = std::vector<std::string>;

class SyncOwnRevisionSession : public TwoSyncCliDevices {
 protected:
  static Rows open_conflicts(SyncCliDevice& device) {
    return device.rows("SELECT COUNT(*) FROM sync_conflicts WHERE status = 'open'");
  }
  static void rename(SyncCliDevice& device, const std::string& title) {
    device.exec("UPDATE notes SET title = ? WHERE id = 1", {db::SqlValue(title)});
  }
  static Rows title(SyncCliDevice& device) { return device.rows("SELECT title FROM notes WHERE id = 1"); }
};

TEST_F(SyncOwnRevisionSession, AnEditAfterAKillThatLostThePushReplyReachesTheOtherDevice) {
  a_.start();
  b_.start();
  ASSERT_FALSE(share_sync_key().empty());
  a_.make_note(1, "Harbour crane review", "The harbour crane budget was approved");
  a_.sync_now();
  b_.sync_now();
  ASSERT_EQ(title(b_), Rows{"Harbour crane review"});

  rename(a_, "Crane review, first pass");
  // The service applies A's push and holds the reply; A dies waiting for it (its own loop may be the one
  // pushing: whichever run it is, the process dies there).
  auto& reply = sync_.hold_reply("POST", "/push");
  auto answer = std::async(std::launch::async, [this] {
    return a_.call_when_free("sync_now", R"({"expectedAuthGeneration":1})");
  });
  reply.wait_reached();
  a_.kill();
  reply.open();
  EXPECT_FALSE(answer.get().starts_with("ok:"));
  EXPECT_EQ(a_.rows("SELECT COUNT(*) FROM sync_outbox"), Rows{"1"}) << "A never recorded the reply";

  // The user goes on after the crash: the same note is edited before A syncs again.
  rename(a_, "Crane review, second pass");
  a_.start();
  const auto summary = a_.sync_now();
  EXPECT_EQ(summary["pending"], 0) << summary;
  EXPECT_EQ(open_conflicts(a_), Rows{"0"});
  EXPECT_EQ(a_.rows("SELECT COUNT(*) FROM sync_outbox"), Rows{"0"});

  b_.sync_now();
  EXPECT_EQ(title(b_), Rows{"Crane review, second pass"});
  EXPECT_EQ(open_conflicts(b_), Rows{"0"});
  a_.stop();
  b_.stop();
}

TEST_F(SyncOwnRevisionSession, AnOfflineEditMadeDuringARevocationReachesEveryDeviceOfTheNewKey) {
  SyncCliDevice c{"C", sync_.base_url()};
  SyncCliDevice d{"D", sync_.base_url()};
  ASSERT_FALSE(start_three_with_a_note(c).empty());
  ASSERT_EQ(title(c), Rows{"Harbour crane review"});

  // C is away; its user renames the note. Meanwhile A revokes B and the account moves to a new key, under
  // which A seals every object again.
  c.stop();
  rename(c, "Crane review (written on C)");
  const auto revoked = a_.ok("revoke_sync_device",
                             R"({"deviceId":")" + b_.state("device_id") + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(revoked.is_object() && revoked["recoveryCode"].is_string()) << revoked;
  const std::string second_code = revoked["recoveryCode"].get<std::string>();
  a_.sync_now();
  ASSERT_EQ(sync_.key_epoch(std::string(kSyncCliAccount)), 2u);
  ASSERT_FALSE(sync_.rotation_pending(std::string(kSyncCliAccount)));

  // C comes back with the new code; then a new device D joins with it.
  c.start();
  c.ok("import_sync_recovery_code", import_args(second_code));
  const auto on_c = c.sync_now();
  EXPECT_EQ(on_c["pending"], 0) << on_c;
  a_.sync_now();
  d.start();
  d.ok("import_sync_recovery_code", import_args(second_code));
  d.sync_now();

  for (SyncCliDevice* device : {&a_, &c, &d}) {
    SCOPED_TRACE(device->name());
    EXPECT_EQ(title(*device), Rows{"Crane review (written on C)"});
    EXPECT_EQ(open_conflicts(*device), Rows{"0"});
  }
  for (SyncCliDevice* device : {&a_, &b_, &c, &d}) device->stop();
}

}  // namespace
}  // namespace orlix::testing
