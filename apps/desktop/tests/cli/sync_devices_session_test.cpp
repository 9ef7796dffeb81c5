// Two devices of one account end to end: each an `orlix-cli session` process with a HOME of its own, its own
// private session bus and keyring (which outlive every restart of the process), signed in as one user against
// the fake sync service of this test process. Sync is switched on, moved to the second device with the
// recovery code, the second device is revoked (the account moves to a new key) and brought back with the new
// code; what one device makes reaches the other, and the service never sees a plaintext.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/json/convert.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/recovery_code.h"
#include "orlix/sync/root_key.h"
#include "support/synced_note_fixture.h"
#include "sync/key_store.h"
#include "sync_cli_devices.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

constexpr std::string_view kAccount = kSyncCliAccount;
constexpr std::string_view kOwner = kSyncCliOwner;

class SyncDevicesSession : public TwoSyncCliDevices {
 protected:
  // After a restart the device's keyring still holds its root key and its identity, the device id it keeps in
  // its database is the one it had, and a signed sync run succeeds with them.
  void restart_keeping_keys(SyncCliDevice& device) {
    const auto device_id = device.state("device_id");
    ASSERT_FALSE(device_id.empty());
    device.stop();
    const auto account = sync::key_store::account_name(kOwner);
    expect_private_keyring_holds(device.home(), std::string(sync::key_store::kRootKeyService), account);
    expect_private_keyring_holds(device.home(), std::string(sync::key_store::kDeviceAuthService), account);
    device.start();
    EXPECT_EQ(device.state("device_id"), device_id);
    device.sync_now();
    const auto registered = sync_.device(std::string(kAccount), device_id);
    ASSERT_TRUE(registered);
    EXPECT_FALSE(registered->revoked_at);
  }

  // The key of a recovery code.
  static sync::RootKey key_of(const std::string& code) {
    auto key = sync::RecoveryCode::parse(code);
    EXPECT_TRUE(key) << code;
    return key ? std::move(*key) : sync::RootKey::generate();
  }

  // The fake's latest change of the object that `device` links to its local note `note_id`.
  std::optional<sync::SyncEnvelope> stored_note(SyncCliDevice& device, int note_id) {
    const auto object = device.rows("SELECT object_id FROM sync_entity_links WHERE kind = 'note' AND local_id = ?",
                                    {db::SqlValue(static_cast<std::int64_t>(note_id))});
    if (object.size() != 1) {
      ADD_FAILURE() << "note " << note_id << " has " << object.size() << " links";
      return std::nullopt;
    }
    for (const auto& change : sync_.feed(std::string(kAccount))) {
      if (change.envelope.header.object_id == object.front()) return change.envelope;
    }
    ADD_FAILURE() << "the service holds no change of note " << note_id;
    return std::nullopt;
  }
};

TEST_F(SyncDevicesSession, EnableImportRevokeAndRecoverAcrossRestartsConvergeWithoutPlaintextAtTheService) {
  a_.start();
  b_.start();

  // A switches sync on and shows the code of the account's new key; B takes the key from that code.
  const std::string first_code = share_sync_key();
  ASSERT_FALSE(first_code.empty());
  EXPECT_TRUE(first_code.starts_with("OXS1-")) << first_code;
  EXPECT_EQ(sync_.key_epoch(std::string(kAccount)), 1u);
  restart_keeping_keys(a_);
  restart_keeping_keys(b_);

  // A note (with its recording, transcription and tag), a task and a workout made on A reach B.
  a_.make_crane_note();
  a_.sync_now();
  b_.sync_now();
  expect_same_data();

  // A revokes B: the account moves to a new key, whose code the reply carries, and B is listed as revoked.
  const auto b_device = b_.state("device_id");
  const auto revoked = a_.ok("revoke_sync_device",
                             R"({"deviceId":")" + b_device + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(revoked.is_object() && revoked["recoveryCode"].is_string()) << revoked;
  const std::string second_code = revoked["recoveryCode"].get<std::string>();
  EXPECT_NE(second_code, first_code);
  EXPECT_TRUE(revoked["syncErrorCode"].is_null()) << revoked;
  bool listed_revoked = false;
  for (const auto& device : revoked["devices"]) {
    if (device["deviceId"] == b_device) listed_revoked = device["revokedAt"].is_string();
  }
  EXPECT_TRUE(listed_revoked) << revoked;
  EXPECT_EQ(sync_.key_epoch(std::string(kAccount)), 2u);
  EXPECT_EQ(b_.call_when_free("sync_now", R"({"expectedAuthGeneration":1})"), "err:device_revoked");

  // A note A makes now is stored at the new epoch: the new code's key opens it, the old one's does not.
  a_.make_note(2, "Quay lighting plan", "Lighting the north quay before winter");
  a_.sync_now();
  const auto stored = stored_note(a_, 2);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->header.key_epoch, 2u);
  auto opened = key_of(second_code).decrypt(stored->header, stored->payload);
  ASSERT_TRUE(opened);
  EXPECT_NE(std::string(opened->begin(), opened->end()).find("Quay lighting plan"), std::string::npos);
  EXPECT_FALSE(key_of(first_code).decrypt(stored->header, stored->payload));
  EXPECT_EQ(sync_.key_commitment(std::string(kAccount)), key_of(second_code).commitment(2).value());
  restart_keeping_keys(a_);

  // B comes back with the new code under a new identity, downloads everything again, and both hold it all.
  EXPECT_EQ(b_.ok("recover_revoked_sync_device",
                  R"({"recoveryCode":")" + second_code + R"(","expectedAuthGeneration":1})"),
            json::parse_value(R"({"recoveryCode":null,"sync":null,"syncErrorCode":null})").value());
  EXPECT_NE(b_.state("device_id"), b_device);
  b_.sync_now();
  a_.sync_now();
  expect_same_data();
  EXPECT_EQ(b_.rows("SELECT title FROM notes WHERE title = 'Quay lighting plan'").size(), 1u);
  restart_keeping_keys(b_);

  // After both restarts the keys still carry a new note from A to B.
  a_.make_note(3, "Berth schedule", "Berth three opens on Monday");
  a_.sync_now();
  b_.sync_now();
  expect_same_data();

  a_.stop();
  b_.stop();
  for (SyncCliDevice* device : {&a_, &b_}) {
    EXPECT_EQ(count_of(device->stderr_text(), "keyring is unavailable"), 0u) << device->stderr_text();
  }
  EXPECT_TRUE(sync_.plaintexts_never_seen(
      {"Harbour crane review", "The harbour crane budget was approved", "cranework", "Order the crane cables",
       kQuaysideExercise, "Quay lighting plan", "Lighting the north quay", "Berth schedule",
       "Berth three opens"}));
}

}  // namespace
}  // namespace orlix::testing
