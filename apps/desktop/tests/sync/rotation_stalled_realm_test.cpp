// A realm whose rotation a window push left waiting: A (the owner) revoked B while another device retitled a
// note under the old key, and A's pull cursor went past that change without A reading it, as when A set it
// aside after taking the new key. A's own version of the note, sealed again under the new key, meets the
// unreadable one at the service on every push and no pull ever brings it again. A's next run sends the
// note on top of it, the rotation finishes, and C and a new device D that take the new code sync with
// nothing pending and no conflict.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

enum class StalledPusher { B, C };

struct StalledCase {
  const char* name;
  StalledPusher pusher;
};

const StalledCase kStalledCases[] = {
    {"CRetitledTheNote", StalledPusher::C},
    {"TheRevokedDeviceRetitledTheNote", StalledPusher::B},
};

class RotationStalledRealmTest : public FourSyncDevicesTest, public ::testing::WithParamInterface<StalledCase> {
 protected:
  TestApp& pusher() { return GetParam().pusher == StalledPusher::B ? *b_ : *c_; }
};

TEST_P(RotationStalledRealmTest, TheOwnerSendsItsVersionOverTheUnreadableOneAndTheRotationFinishes) {
  three_devices_hold_two_notes();
  const RevokeDeviceReply reply = revoke_b_while([this] {
    exec(pusher(), "UPDATE notes SET title = 'Harbour crane review, from the quay' "
                   "WHERE title = 'Harbour crane review'");
    ASSERT_EQ(synced(pusher()).pushed, 1u);
    // A's cursor stands past the retitle, which A never read: what a pull that set it aside leaves.
    const std::int64_t past_the_retitle = sync_.feed(kServiceAccount).back().cursor;
    exec(*a_, "UPDATE sync_local_state SET state_value = ? WHERE state_key = 'pull_cursor'",
         {db::SqlValue(std::to_string(past_the_retitle))});
  });

  // A's run after the revocation request sends the note over the retitle and finishes the rotation.
  ASSERT_TRUE(reply.sync.has_value()) << reply.sync_error_code.value_or("");
  EXPECT_EQ(reply.sync->pending, 0u);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
  // The retitle was never readable to A; A's version is the one every device of the new key holds.
  const Rows kept{"Berth schedule", "Harbour crane review"};
  expect_settled(*a_, synced(*a_), kept);
  expect_new_key_devices_settle(reply.recovery_code, kept);
  const SyncSummary again = synced(*a_);
  EXPECT_EQ(again.pending + again.conflicts, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stalled, RotationStalledRealmTest, ::testing::ValuesIn(kStalledCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
