// Four devices of one account for the tests of a key rotation: A revokes B, C keeps syncing, and D is a new
// device that joins with the code of the new key. Each is a whole application core (TwoSyncDevicesTest).
//   const std::string code = revoke(*a_, device_id(*b_));   // the new key's recovery code
//   import_code(*c_, code);  synced(*c_);
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orlix/sync/sync_status_records.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {

class FourSyncDevicesTest : public TwoSyncDevicesTest {
 protected:
  FourSyncDevicesTest() : c_(make_device()), d_(make_device()) {}

  static std::string call(TestApp& device, std::string_view command, std::string_view args) {
    return orlix::testing::describe(device.respond(command, args, "main"));
  }
  // The reply once the activation sync an import starts in the background has let go of the account's lock,
  // as the front end retries a "sync_busy".
  static std::string call_when_free(TestApp& device, std::string_view command, std::string_view args) {
    std::string reply = call(device, command, args);
    for (int tries = 0; reply == "err:sync_busy" && tries < 1000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      reply = call(device, command, args);
    }
    return reply;
  }
  static std::string device_id(TestApp& device) {
    return rows(device, "SELECT state_value FROM sync_local_state WHERE state_key = 'device_id'").at(0);
  }
  static std::string revoke_args(const std::string& revoked_id) {
    return R"({"deviceId":")" + revoked_id + R"(","expectedAuthGeneration":1})";
  }
  // The reply of `revoke_sync_device` read back; an empty reply (and a failed test) when it failed.
  static RevokeDeviceReply revoke_reply(const std::string& reply) {
    EXPECT_TRUE(reply.starts_with("ok:")) << reply;
    auto read = json::from_text<RevokeDeviceReply>(reply.substr(std::min<std::size_t>(3, reply.size())));
    EXPECT_TRUE(read) << reply;
    return read ? *read : RevokeDeviceReply{};
  }
  // A's runs until the service no longer reports the rotation as pending, at most `runs` of them.
  void finish_rotation_on(TestApp& owner, int runs = 5) {
    for (int run = 0; run < runs && sync_.rotation_pending(kServiceAccount); ++run) synced(owner);
  }
  // The import of the new key's code on `device`, then a sync_now once the import's own sync let go; the
  // summary of that run (empty, and a failed test, when either failed).
  SyncSummary import_code_and_sync(TestApp& device, const std::string& recovery_code) {
    const std::string import_args =
        R"({"recoveryCode":")" + recovery_code + R"(","expectedAuthGeneration":1})";
    EXPECT_EQ(call_when_free(device, "import_sync_recovery_code", import_args),
              R"(ok:{"recoveryCode":null,"sync":null,"syncErrorCode":null})");
    const std::string run = call_when_free(device, "sync_now", kSyncNowArgs);
    EXPECT_TRUE(run.starts_with("ok:")) << run;
    auto summary = json::from_text<SyncSummary>(run.substr(std::min<std::size_t>(3, run.size())));
    EXPECT_TRUE(summary) << run;
    return summary ? *summary : SyncSummary{};
  }

  std::unique_ptr<TestApp> c_;
  std::unique_ptr<TestApp> d_;
};

}  // namespace orlix::sync::testing
