// Four devices of one account for the tests of a key rotation: A revokes B, C keeps syncing, and D is a new
// device that joins with the code of the new key. Each is a whole application core (TwoSyncDevicesTest).
//   const std::string code = revoke(*a_, device_id(*b_));   // the new key's recovery code
//   import_code(*c_, code);  synced(*c_);
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orlix/net/testing/test_gate.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {

using Rows = std::vector<std::string>;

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
  // The summary of a sync_now on `device` once an activation sync running in the background let go (empty,
  // and a failed test, when the run failed).
  static SyncSummary synced_when_free(TestApp& device) {
    const std::string run = call_when_free(device, "sync_now", kSyncNowArgs);
    EXPECT_TRUE(run.starts_with("ok:")) << run;
    auto summary = json::from_text<SyncSummary>(run.substr(std::min<std::size_t>(3, run.size())));
    EXPECT_TRUE(summary) << run;
    return summary ? *summary : SyncSummary{};
  }
  // The import of the new key's code on `device`, then a sync_now once the import's own sync let go; the
  // summary of that run (empty, and a failed test, when either failed).
  SyncSummary import_code_and_sync(TestApp& device, const std::string& recovery_code) {
    const std::string import_args =
        R"({"recoveryCode":")" + recovery_code + R"(","expectedAuthGeneration":1})";
    EXPECT_EQ(call_when_free(device, "import_sync_recovery_code", import_args),
              R"(ok:{"recoveryCode":null,"sync":null,"syncErrorCode":null})");
    return synced_when_free(device);
  }

  static Rows titles(TestApp& device) { return rows(device, "SELECT title FROM notes ORDER BY title"); }
  static Rows open_conflicts(TestApp& device) {
    return rows(device, "SELECT COUNT(*) FROM sync_conflicts WHERE status = 'open'");
  }
  // `device` after a run of its own that ended with `summary`: nothing pending, no conflict, none open, and
  // the notes titled `expected`.
  static void expect_settled(TestApp& device, const SyncSummary& summary, const Rows& expected) {
    EXPECT_EQ(summary.pending, 0u);
    EXPECT_EQ(summary.conflicts, 0u);
    EXPECT_EQ(titles(device), expected);
    EXPECT_EQ(open_conflicts(device), Rows{"0"});
  }
  // A, B and C switched on and in step, each holding A's notes "Harbour crane review" and "Berth schedule".
  void three_devices_hold_two_notes() {
    for (TestApp* device : {a_.get(), b_.get(), c_.get()}) switch_on(*device);
    make_note(*a_, 1, "Harbour crane review");
    make_note(*a_, 2, "Berth schedule");
    synced(*a_);
    synced(*b_);
    synced(*c_);
  }
  // A revokes B; the revocation request waits at the service while `in_window` runs. The command's reply.
  RevokeDeviceReply revoke_b_while(const std::function<void()>& in_window) {
    net::testing::TestGate& revocation = sync_.hold("DELETE", "/devices/" + device_id(*b_));
    auto revoking = std::async(std::launch::async,
                               [this] { return call(*a_, "revoke_sync_device", revoke_args(device_id(*b_))); });
    revocation.wait_reached();
    in_window();
    revocation.open();
    return revoke_reply(revoking.get());
  }
  // C and then D import the new key's code and sync, each ending settled with the notes titled `expected`.
  void expect_new_key_devices_settle(const std::string& recovery_code, const Rows& expected) {
    for (TestApp* device : {c_.get(), d_.get()}) {
      SCOPED_TRACE(device == c_.get() ? "C" : "D");
      expect_settled(*device, import_code_and_sync(*device, recovery_code), expected);
    }
  }

  std::unique_ptr<TestApp> c_;
  std::unique_ptr<TestApp> d_;
};

}  // namespace orlix::sync::testing
