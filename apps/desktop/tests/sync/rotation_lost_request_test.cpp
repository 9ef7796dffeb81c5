// A revocation whose request A (the owner) never heard back from: the service took it and the reply was lost,
// or it never reached the service. Either way the revoke command fails without ending the rotation, and A's
// later runs finish it: a change C pushed before the service took the revocation reaches A, C and a new
// device D of the new key, and no run of A answers recovery_required on the way.
#include <gtest/gtest.h>

#include <string>

#include "sync/four_sync_devices.h"
#include "support/fake_sync_service_replies.h"
#include "sync/key_store.h"

namespace orlix::sync::testing {
namespace {

constexpr const char* kRetitled = "Harbour crane review, from the quay";

class RotationLostRequestTest : public FourSyncDevicesTest {
 protected:
  void retitle_on_c() {
    exec(*c_, std::string("UPDATE notes SET title = '") + kRetitled + "' WHERE title = 'Harbour crane review'");
    EXPECT_EQ(synced(*c_).pushed, 1u);
  }
  // sync_now on A, waiting out the activation sync an enable started, until the service no longer reports the
  // rotation as pending; each run must answer.
  void finish_rotation_when_free() {
    for (int run = 0; run < 5 && sync_.rotation_pending(kServiceAccount); ++run) (void)synced_when_free(*a_);
  }
  // The code of A's root key, the new one once the rotation is adopted.
  std::string owners_recovery_code() {
    auto key = key_store::load_root_key(a_->fakes.credentials, kOwner, key_store::kRootKeyService);
    EXPECT_TRUE(key && *key);
    return key && *key ? (*key)->recovery_code() : std::string();
  }
  void expect_every_device_of_the_new_key_holds_the_retitle() {
    ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
    ASSERT_EQ(sync_.key_epoch(kServiceAccount), 2u);
    const Rows expected{"Berth schedule", kRetitled};
    expect_settled(*a_, synced_when_free(*a_), expected);  // the enable's activation sync may still be running
    expect_new_key_devices_settle(owners_recovery_code(), expected);
  }
};

// The service carried the revocation out after C's push, and both answers to A (the request and its retry)
// broke off. A then switches sync off, keeping the key, and on again before any run.
TEST_F(RotationLostRequestTest, SwitchedOffAndOnAfterALostReplyTheOwnerStillReadsTheWindowsChange) {
  three_devices_hold_two_notes();
  const std::string revocation = "/devices/" + device_id(*b_);
  sync_.cut_replies("DELETE", revocation, 2);
  net::testing::TestGate& held = sync_.hold("DELETE", revocation);
  auto revoking = std::async(std::launch::async,
                             [this] { return call(*a_, "revoke_sync_device", revoke_args(device_id(*b_))); });
  held.wait_reached();
  retitle_on_c();
  held.open();
  const std::string failed = revoking.get();
  EXPECT_TRUE(failed.starts_with("err:")) << failed;
  ASSERT_TRUE(sync_.rotation_pending(kServiceAccount)) << "the service took the revocation";

  EXPECT_EQ(call(*a_, "disable_encrypted_sync", R"({"removeKeyFromDevice":false,"expectedAuthGeneration":1})"),
            "ok:null");
  const std::string enabled = call_when_free(*a_, "enable_encrypted_sync", kSyncNowArgs);
  EXPECT_TRUE(enabled.starts_with("ok:")) << enabled;
  finish_rotation_when_free();
  expect_every_device_of_the_new_key_holds_the_retitle();
}

// Both attempts of the revocation met a service that was down: nothing reached it. C pushes meanwhile; A's
// next run sends the revocation again and finishes the rotation in that same run.
TEST_F(RotationLostRequestTest, ARevocationThatNeverReachedTheServiceIsFinishedByTheNextRun) {
  three_devices_hold_two_notes();
  const std::string revocation = "/devices/" + device_id(*b_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    sync_.script("DELETE", revocation, orlix::testing::fake_sync::refusal(503, "sync_unavailable"));
  }
  EXPECT_EQ(call(*a_, "revoke_sync_device", revoke_args(device_id(*b_))), "err:service_unavailable");
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount));
  ASSERT_EQ(sync_.key_epoch(kServiceAccount), 1u);
  retitle_on_c();

  const SyncSummary run = synced(*a_);  // a refusal (recovery_required) fails the test here
  EXPECT_EQ(run.pending, 0u);
  expect_every_device_of_the_new_key_holds_the_retitle();
}

}  // namespace
}  // namespace orlix::sync::testing
