// Recovering a revoked device over the fake sync service: the device was registered at epoch 1, another device
// revoked it and moved the realm to epoch 2 under a new key, and the user types that key's code. Covered: the
// stages and what each leaves, a resumed recovery, and the refusals before and after the reset.
#include <gtest/gtest.h>

#include "orlix/core/uuid.h"
#include "orlix/sync/url_base64.h"
#include "sync/engine/recovery_code_steps.h"
#include "sync/engine/revoked_device_recovery.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using States = std::vector<std::pair<const char*, std::optional<std::string>>>;

const engine::SessionCheck kCurrent = [] { return engine::EngineResult<void>{}; };
const RootKey kOldKey = key_filled(1);
const RootKey kNewKey = key_filled(2);

SyncStatusResponse pending_rotation(std::uint32_t epoch) {
  auto status = healthy_status(epoch);
  status.rotation_pending = true;
  return status;
}

class RevokedDeviceRecoveryTest : public SyncEngineTest {
 protected:
  RevokedDeviceRecoveryTest() {
    context_.emplace(open_context());
    old_id_ = context_->device_id;
    EXPECT_TRUE(engine::register_device(context_->client, kOldKey, 1));
    put_key(key_store::kRootKeyService, kOldKey);
    set_state("enabled", "true");
    set_state("key_configured", "true");
    set_state("pull_cursor", "42");
  }

  // The service revokes this device and moves the realm to epoch 2 under kNewKey.
  void revoke_here() {
    auto device = *sync_.device(kServiceAccount, old_id_);
    device.revoked_at = clock_.now();
    sync_.add_device(kServiceAccount, device);
    sync_.set_key_epoch(kServiceAccount, 2, commitment_of(kNewKey, 2));
  }

  std::string recover(const RootKey& key) {
    auto recovered = engine::recover_revoked_device(*context_, key.duplicate(), kCurrent, purge_);
    return recovered ? "ok" : std::string(recovered.error().code());
  }

  std::string identity_public_key() {
    auto identity = key_store::load_device_auth_identity(keyring(), kOwner);
    if (!identity || !*identity) return "none";
    return (*identity)->device_id.value_or("") + "/" + encode_url_base64((*identity)->signing_key.public_key());
  }

  std::optional<engine::SyncContext> context_;
  std::string old_id_;
  int purges_ = 0;
  engine::PurgeAssetTransfers purge_ = [this](const engine::SyncContext&) -> engine::EngineResult<void> {
    ++purges_;
    return {};
  };
};

TEST_F(RevokedDeviceRecoveryTest, ARevokedDeviceComesBackAsANewDeviceThatDownloadsFromTheStart) {
  revoke_here();
  EXPECT_EQ(recover(kNewKey), "ok");

  const auto new_id = state_of("device_id");
  ASSERT_TRUE(new_id && uuid::is_uuid_text(*new_id));
  EXPECT_NE(*new_id, old_id_);
  EXPECT_EQ(context_->device_id, *new_id) << "the context signs as the new device";
  const auto registered = sync_.device(kServiceAccount, *new_id);
  ASSERT_TRUE(registered);
  EXPECT_FALSE(registered->revoked_at);
  EXPECT_EQ(registered->key_epoch.value_or(2), 2u);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 2), commitment_of(kNewKey, 2));
  EXPECT_EQ(identity_public_key().substr(0, 36), *new_id);
  const States expected = {{"pull_cursor", "0"},          {"recovery_phase", "bootstrap"},
                           {"bootstrap_attempts", "0"},   {"bootstrap_retry_at", "0"},
                           {"enabled", "true"},           {"key_configured", "true"},
                           {"device_recovery_pending", "false"}, {"device_auth_rotated", "false"},
                           {"recovery_code_ack_pending", "false"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(state_of(key), value) << key;
  EXPECT_EQ(purges_, 1);

  // Completed: a further call is a fresh recovery, which the service's standing refuses.
  EXPECT_EQ(recover(kNewKey), "device_not_revoked");
}

TEST_F(RevokedDeviceRecoveryTest, ARevocationReportedInsideTheSignedStatusCounts) {
  sync_.set_key_epoch(kServiceAccount, 2, commitment_of(kNewKey, 2));
  sync_.script("GET", "/status", status_reply(healthy_status(2)));   // unsigned
  sync_.script("GET", "/status", status_reply(revoked_status(2)));   // signed
  EXPECT_EQ(recover(kNewKey), "ok");
  EXPECT_EQ(state_of("recovery_phase"), "bootstrap");
}

TEST_F(RevokedDeviceRecoveryTest, RefusalsBeforeTheResetWriteNothing) {
  struct Case {
    const char* name;
    std::vector<SyncStatusResponse> statuses;  // scripted; none: the fake's own answers
    const char* expected;
  };
  const Case cases[] = {
      {"not revoked", {}, "device_not_revoked"},
      {"pending rotation", {pending_rotation(1)}, "rotation_not_ready"},
      {"unavailable", {unavailable_status(1)}, "service_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& status : c.statuses) sync_.script("GET", "/status", status_reply(status));
    EXPECT_EQ(recover(kNewKey), c.expected);
    EXPECT_EQ(state_of("device_id"), old_id_);
    EXPECT_EQ(state_of("device_recovery_pending"), std::nullopt);
    EXPECT_EQ(state_of("pull_cursor"), "42");
  }
  EXPECT_EQ(purges_, 0);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(kOldKey, 1));
}

TEST_F(RevokedDeviceRecoveryTest, AnInterruptedRecoveryResumesWithTheSameIdAndIdentity) {
  revoke_here();
  sync_.script("GET", "/status", status_reply(healthy_status(2)));   // unsigned, stage 1
  sync_.script("GET", "/status", status_reply(revoked_status(2)));   // signed, stage 1
  sync_.script("GET", "/status", json_reply(503, R"({"error":"sync_unavailable"})"));  // after the identity
  EXPECT_EQ(recover(kNewKey), "service_unavailable");
  const auto chosen = state_of("device_id");
  const std::string identity = identity_public_key();
  EXPECT_EQ(state_of("device_recovery_pending"), "true");
  EXPECT_EQ(state_of("device_auth_rotated"), "true");
  EXPECT_EQ(state_of("recovery_phase"), "registering");
  EXPECT_EQ(state_of("enabled"), "false");
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(kOldKey, 1)) << "the code's key is not yet stored";

  // The next call skips the status checks of the first stage: a rotation still pending refuses it after the
  // reset, and the stage stays.
  const std::size_t statuses_before = requests_to("GET", "/status");
  sync_.script("GET", "/status", status_reply(pending_rotation(2)));
  EXPECT_EQ(recover(kNewKey), "rotation_not_ready");
  EXPECT_EQ(requests_to("GET", "/status"), statuses_before + 1);

  // Another realm's code is stored, refused at registration, and the stage stays.
  EXPECT_EQ(recover(key_filled(9)), "recovery_code_mismatch");
  EXPECT_EQ(state_of("device_recovery_pending"), "true");

  EXPECT_EQ(recover(kNewKey), "ok");
  EXPECT_EQ(state_of("device_id"), chosen);
  EXPECT_EQ(identity_public_key(), identity) << "no second signing identity";
  EXPECT_EQ(purges_, 1);
}

TEST_F(RevokedDeviceRecoveryTest, AnIdentityRotatedWithoutARecoveryIsUnusable) {
  set_state("device_auth_rotated", "true");
  EXPECT_EQ(recover(kNewKey), "database");
  EXPECT_TRUE(sync_.requests().size() == 1) << "only the registration of the set-up reached the service";
}

}  // namespace
}  // namespace orlix::sync::testing
