// A key rotation over four devices of one account, while one document that was synced once can no longer be
// sent: its title was made longer than any receiver takes outside the commands, as older data may hold it. The
// service keeps that document's last sent version sealed under the old key. A revokes B; C (which held the
// old key) and a new device D take the new code, download everything and sync again. C holds that last sent
// version and sends it again under the new key, so D has it at once; the held-back note stays on A, named by
// the runtime status, and reaches C and D once A mends it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

class RotationPastHeldBackTest : public FourSyncDevicesTest {
 protected:
  static std::vector<std::string> titles(TestApp& device) {
    return rows(device, "SELECT title FROM notes WHERE length(title) <= 100 ORDER BY title");
  }
  std::optional<std::string> runtime_error(TestApp& device) const {
    return device.handle.state->sync_runtime()->status().read()->status.last_error_code;
  }
};

TEST_F(RotationPastHeldBackTest, DevicesTakingTheNewCodeSyncAndGetTheHeldBackNoteOnceMended) {
  switch_on(*a_);
  switch_on(*b_);
  switch_on(*c_);
  make_note(*a_, 1, "Harbour crane review");
  make_note(*a_, 2, "Quay lighting plan");
  make_note(*a_, 3, "Berth schedule");
  synced(*a_);
  synced(*c_);
  ASSERT_EQ(titles(*c_), (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan"}));

  exec(*a_, "UPDATE notes SET title = ? WHERE id = 2", {db::SqlValue(std::string(10001, 'q'))});
  synced(*a_);
  ASSERT_EQ(runtime_error(*a_), "invalid_document");

  const RevokeDeviceReply reply = revoke_reply(call(*a_, "revoke_sync_device", revoke_args(device_id(*b_))));
  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount));
  ASSERT_EQ(sync_.key_epoch(kServiceAccount), 2u);

  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    const SyncSummary summary = import_code_and_sync(*device, reply.recovery_code);
    EXPECT_EQ(summary.conflicts, 0u);
    EXPECT_EQ(summary.pending, 0u);
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});
  }
  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    EXPECT_EQ(titles(*device),
              (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan"}))
        << "the last version sent under the old key, from C";
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM recordings"), std::vector<std::string>{"3"});
  }

  // On A the note is there as written and the runtime status names why it does not leave.
  EXPECT_EQ(rows(*a_, "SELECT length(title) FROM notes WHERE id = 2"), std::vector<std::string>{"10001"});
  synced(*a_);
  EXPECT_EQ(runtime_error(*a_), "invalid_document");

  exec(*a_, "UPDATE notes SET title = 'Quay lighting plan, mended' WHERE id = 2");
  EXPECT_EQ(synced(*a_).pushed, 1u);
  EXPECT_EQ(runtime_error(*a_), std::nullopt);
  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    const std::string run = call_when_free(*device, "sync_now", kSyncNowArgs);
    ASSERT_TRUE(run.starts_with("ok:")) << run;
    EXPECT_EQ(titles(*device),
              (std::vector<std::string>{"Berth schedule", "Harbour crane review", "Quay lighting plan, mended"}));
    EXPECT_EQ(rows(*device, "SELECT COUNT(*) FROM sync_conflicts"), std::vector<std::string>{"0"});
  }
}

}  // namespace
}  // namespace orlix::sync::testing
