// Switching encrypted sync on and off over the fake sync service: which key an enable registers with, when it
// hands back the recovery code, what it leaves behind when the service refuses, and what each kind of
// disable forgets.
#include <gtest/gtest.h>

#include "orlix/sync/recovery_code.h"
#include "sync/engine/encrypted_sync_switch.h"
#include "sync/sync_endpoints.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::KeyRemoval;


// Both helpers unpack the nested result of an enable: the outer result says whether it succeeded,
// the inner optional whether there is a recovery code to show. A success without a code is
// therefore a third outcome, distinct from a failure.
class EncryptedSyncSwitchTest : public SyncEngineTest {
 protected:
  // Uses EXPECT because gtest's ASSERT macros do not compile in a function that returns a value.
  // The fallback text keeps a failed enable from being dereferenced here.
  std::string enable_code(engine::SyncContext& context) {
    auto code = engine::enable_encrypted_sync(context, kSessionCurrent);
    EXPECT_TRUE(code) << code.error().code();
    EXPECT_TRUE(code && *code);
    return code && *code ? **code : std::string("no code");
  }
  std::string outcome(const engine::EngineResult<std::optional<std::string>>& enabled) {
    if (!enabled) return std::string(enabled.error().code());
    return *enabled ? "code" : "no code";
  }
};

TEST_F(EncryptedSyncSwitchTest, TheFirstEnableCreatesTheRealmsKeyAndShowsItsCodeUntilItIsSaved) {
  auto context = open_context();
  const std::string code = enable_code(context);

  auto parsed = RecoveryCode::parse(code);
  ASSERT_TRUE(parsed);
  // key_in gives the commitment of the stored key, or "none", so the assertion compares
  // commitments instead of key bytes. Both sides have to use the same epoch, here 1.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(*parsed, 1)) << "the code is the stored key's";
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 1u);
  EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment_of(*parsed, 1));
  EXPECT_EQ(state_of("enabled"), "true");
  EXPECT_EQ(state_of("key_configured"), "true");
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");

  EXPECT_EQ(enable_code(context), code) << "an enable before the acknowledgement shows the same code";
  // Stands for the user's acknowledgement; from then on an enable succeeds without returning a
  // code.
  set_state("recovery_code_ack_pending", "false");
  auto again = engine::enable_encrypted_sync(context, kSessionCurrent);
  EXPECT_EQ(outcome(again), "no code");
  EXPECT_EQ(requests_to("POST", "/devices"), 3u) << "every enable registers the same key and epoch again";
  EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment_of(*parsed, 1));
}

TEST_F(EncryptedSyncSwitchTest, AFailedRegistrationKeepsTheNewKeySoTheNextEnableShowsTheSameCode) {
  auto context = open_context();
  sync_.script("POST", "/devices", json_reply(503, R"({"error":"sync_unavailable"})"));
  auto failed = engine::enable_encrypted_sync(context, kSessionCurrent);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "service_unavailable");
  const std::string kept = key_in(key_store::kRootKeyService, 1);
  ASSERT_NE(kept, "none");
  // The key and this flag are written before the registration is sent, and enabled only after it
  // succeeds. Without the flag the retry would register the kept key and return no code, so the
  // user would never see it.
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
  EXPECT_EQ(state_of("enabled"), std::nullopt);

  const std::string code = enable_code(context);
  EXPECT_EQ(commitment_of(*RecoveryCode::parse(code), 1), kept);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), kept);
}

// One way an enable is refused. Rows fill the fields by position and leave out key_after, so a
// field added in the middle shifts the values of every row.
struct EnableRefusal {
  const char* name;
  std::vector<std::pair<const char*, const char*>> states;
  std::optional<SyncStatusResponse> status;  // scripted; none: the fake's own answer
  bool realm_of_another_key = false;         // the fake holds a realm at epoch 1 under another key
  const char* expected;
  // Zero shows that the local state alone led to the refusal, before the service was asked; two
  // counts the signed request and its unsigned repeat.
  std::size_t status_calls;
  const char* ack_after;  // "absent" when the entry does not exist
  // Stays false in every row: even the enable that had created a key removes it again when the
  // service refuses it.
  bool key_after = false;
};

// Only the epoch is off: device_registered stays as healthy_status sets it, while a realm's first
// epoch is 1. The enable answers invalid_response and makes no key.
SyncStatusResponse realm_at_epoch_zero() {
  auto status = healthy_status(1);
  status.key_epoch = 0;
  return status;
}

// The row that uses this has no rotation entries in its local state, so the pending rotation is
// not this device's and the enable has to stay out of it.
SyncStatusResponse pending_elsewhere() {
  auto status = healthy_status(2);
  status.rotation_pending = true;
  return status;
}

// Says that the account has no realm, which lets the enable go on to create a key and register it.
// Its row also gives the fake a realm under another key, so the refusal comes from the
// registration instead of the status.
SyncStatusResponse no_realm_yet() {
  auto status = healthy_status(0);
  status.device_registered = false;
  return status;
}

// Local state is judged first: a pending recovery or a registering phase gives recovery_required,
// and a bootstrap phase without key_configured gives database, all without a request. The other
// rows are refused on the status reply, save the last, which the registration refuses.
const EnableRefusal kEnableRefusals[] = {
    // An unknown device's signed status is refused; it asks again unsigned.
    {"realm_without_local_key", {{"recovery_code_ack_pending", "true"}}, std::nullopt, true, "recovery_required", 2,
     "false"},
    {"realm_without_local_key_and_nothing_pending", {}, std::nullopt, true, "recovery_required", 2, "absent"},
    {"realm_at_epoch_zero", {}, realm_at_epoch_zero(), false, "invalid_response", 1, "absent"},
    {"recovery_pending", {{"device_recovery_pending", "true"}}, std::nullopt, false, "recovery_required", 0,
     "absent"},
    {"registering_phase", {{"recovery_phase", "registering"}}, std::nullopt, false, "recovery_required", 0, "absent"},
    {"bootstrap_without_key_configured", {{"recovery_phase", "bootstrap"}}, std::nullopt, false, "database", 0,
     "absent"},
    {"unavailable", {}, unavailable_status(1), false, "service_unavailable", 1, "absent"},
    {"revoked", {}, revoked_status(1), false, "device_revoked", 1, "absent"},
    {"rotation_owned_elsewhere", {}, pending_elsewhere(), false, "rotation_not_ready", 1, "absent"},
    // The service said there was no realm, yet refuses the new key as another realm's: the key goes again.
    {"new_key_refused_as_another_realms", {}, no_realm_yet(), true, "recovery_code_mismatch", 1, "false"},
};

class EnableRefusals : public EncryptedSyncSwitchTest, public ::testing::WithParamInterface<EnableRefusal> {};

TEST_P(EnableRefusals, WriteOnlyWhatTheirRuleSays) {
  const EnableRefusal& c = GetParam();
  auto context = open_context();
  for (const auto& [key, value] : c.states) set_state(key, value);
  if (c.realm_of_another_key) sync_.set_key_epoch(kServiceAccount, 1, commitment_of(key_filled(9), 1));
  if (c.status) sync_.script("GET", "/status", status_reply(*c.status));

  auto enabled = engine::enable_encrypted_sync(context, kSessionCurrent);
  EXPECT_EQ(outcome(enabled), c.expected);
  EXPECT_EQ(requests_to("GET", "/status"), c.status_calls);
  EXPECT_EQ(state_of("recovery_code_ack_pending").value_or("absent"), c.ack_after);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1) != "none", c.key_after);
  EXPECT_NE(state_of("enabled"), "true");
  // The mismatch row is the one that reaches the registration. Taking its key back writes
  // key_configured as "false", while the other rows leave that entry absent.
  if (std::string(c.expected) != "recovery_code_mismatch") {
    EXPECT_EQ(requests_to("POST", "/devices"), 0u) << "nothing is registered";
    EXPECT_EQ(state_of("key_configured"), std::nullopt);
  } else {
    EXPECT_EQ(state_of("key_configured"), "false");
  }
}

INSTANTIATE_TEST_SUITE_P(Enable, EnableRefusals, ::testing::ValuesIn(kEnableRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Switched off (keeping the key) and on again while the service holds the revocation this device asked for:
// the enable registers with the new key at the new epoch, and the new key stays staged, for the session to
// pull what the old key still opens before it adopts it.
TEST_F(EncryptedSyncSwitchTest, AnEnableDuringARotationThisDeviceOwnsLeavesItsNewKeyStaged) {
  const RootKey old_key = key_filled(1);
  const RootKey new_key = key_filled(2);
  auto context = open_context();
  ASSERT_TRUE(engine::register_device(context.client, old_key, 1));  // creates the realm at epoch 1
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});
  const std::string commitment = commitment_of(new_key, 2);
  ASSERT_TRUE(api::revoke_device(context.client, kTargetDevice, {1, context.device_id, 2, commitment}));
  // From here the local side is put in the middle of a rotation: the old key still active, the new
  // one staged, and entries that name the target, the new epoch and the commitment the service was
  // given.
  put_key(key_store::kRootKeyService, old_key);
  put_key(key_store::kStagedRootKeyService, new_key);
  set_state("rotation_target", kTargetDevice);
  set_state("rotation_request_epoch", "2");
  set_state("rotation_key_commitment", commitment);
  set_state("recovery_code_ack_pending", "true");
  // Keeps the key because removal is refused while rotation_target names a device, as
  // a_rotation_in_progress_refuses_removal shows.
  ASSERT_TRUE(engine::disable_encrypted_sync(db(), &keyring(), kOwner, KeyRemoval::KeepOnDevice));

  auto enabled = engine::enable_encrypted_sync(context, kSessionCurrent);
  ASSERT_TRUE(enabled) << enabled.error().code();
  EXPECT_EQ(sync_.device(kServiceAccount, context.device_id)->key_epoch, 2u);
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 2), commitment);
  // The 2 is only the epoch the commitment is computed with. The active slot still holds the old
  // key, so nothing was adopted.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 2), commitment_of(old_key, 2));
  EXPECT_EQ(state_of("enabled"), "true");
}

TEST_F(EncryptedSyncSwitchTest, ASessionChangeAfterTheRegistrationKeepsSyncOnButFails) {
  auto context = open_context();
  int checks = 0;
  // Passing the first check and failing the second puts the account change after the registration;
  // the next test fails the first check instead. The return type is spelled out because the two
  // returns differ in type.
  const engine::SessionCheck second_fails = [&]() -> engine::EngineResult<void> {
    if (++checks == 2) return SyncEngineError(SyncEngineError::Kind::AccountChanged);
    return {};
  };
  auto enabled = engine::enable_encrypted_sync(context, second_fails);
  EXPECT_EQ(outcome(enabled), "account_changed");
  // The registration had gone through, so what the enable wrote stays; the caller gets the error
  // in place of the recovery code.
  EXPECT_EQ(state_of("enabled"), "true");
  EXPECT_EQ(state_of("key_configured"), "true");
}

TEST_F(EncryptedSyncSwitchTest, ASessionChangeDuringTheStatusCallWritesNothing) {
  auto context = open_context();
  const engine::SessionCheck changed = [] {
    return engine::EngineResult<void>(SyncEngineError(SyncEngineError::Kind::AccountChanged));
  };
  EXPECT_EQ(outcome(engine::enable_encrypted_sync(context, changed)), "account_changed");
  EXPECT_EQ(requests_to("POST", "/devices"), 0u);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), "none");
  EXPECT_EQ(state_of("recovery_code_ack_pending"), std::nullopt);
}

// What a disable leaves: sync always off; with key removal, no key material, no rotation record and a
// joining device still joining.
struct DisableCase {
  const char* name;
  KeyRemoval removal;
  std::vector<std::pair<const char*, const char*>> states;
  const char* expected;  // "ok" or the error code
  const char* enabled_after;
  bool keys_after;
  // Only the entries listed are compared, and each must exist: an empty text means stored as
  // empty, not absent.
  std::vector<std::pair<const char*, const char*>> states_after;
};

const std::vector<std::pair<const char*, const char*>> kOnWithKey = {
    {"enabled", "true"}, {"key_configured", "true"}, {"recovery_code_ack_pending", "true"}};

// Every case starts with a staged key, but that alone is no rotation: a non-empty rotation_target
// is what refuses removal. With an empty target the leftover rotation_request_epoch "2" is cleared
// to "". A bootstrap goes back to registering, as its key is gone. The last case has a bootstrap
// without key_configured, so even a disable that keeps the key stops with database and leaves
// enabled at "true".
const DisableCase kDisableCases[] = {
    {"keeping_the_key_changes_only_enabled", KeyRemoval::KeepOnDevice, kOnWithKey, "ok", "false", true,
     {{"key_configured", "true"}, {"recovery_code_ack_pending", "true"}}},
    {"removing_the_key_forgets_it", KeyRemoval::RemoveFromDevice, kOnWithKey, "ok", "false", false,
     {{"key_configured", "false"}, {"recovery_code_ack_pending", "false"}, {"recovery_phase", ""}}},
    {"a_rotation_in_progress_refuses_removal", KeyRemoval::RemoveFromDevice,
     {{"enabled", "true"}, {"key_configured", "true"}, {"rotation_target", kTargetDevice}}, "rotation_not_ready",
     "true", true, {{"rotation_target", kTargetDevice}}},
    {"an_empty_rotation_target_is_no_rotation", KeyRemoval::RemoveFromDevice,
     {{"enabled", "true"}, {"key_configured", "true"}, {"rotation_target", ""}, {"rotation_request_epoch", "2"}},
     "ok", "false", false, {{"rotation_request_epoch", ""}, {"key_configured", "false"}}},
    {"a_bootstrap_in_progress_becomes_registering", KeyRemoval::RemoveFromDevice,
     {{"enabled", "true"}, {"key_configured", "true"}, {"recovery_phase", "bootstrap"}}, "ok", "false", false,
     {{"recovery_phase", "registering"}}},
    {"unusable_flags_write_nothing", KeyRemoval::KeepOnDevice, {{"enabled", "true"}, {"recovery_phase", "bootstrap"}},
     "database", "true", true, {}},
};

class DisableCases : public EncryptedSyncSwitchTest, public ::testing::WithParamInterface<DisableCase> {};

TEST_P(DisableCases, LeaveTheirState) {
  const DisableCase& c = GetParam();
  for (const auto& [key, value] : c.states) set_state(key, value);
  put_key(key_store::kRootKeyService, key_filled(1));
  put_key(key_store::kStagedRootKeyService, key_filled(2));

  auto disabled = engine::disable_encrypted_sync(db(), &keyring(), kOwner, c.removal);
  EXPECT_EQ(disabled ? std::string("ok") : std::string(disabled.error().code()), c.expected);
  EXPECT_EQ(state_of("enabled"), c.enabled_after);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1) != "none", c.keys_after);
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 1) != "none", c.keys_after);
  for (const auto& [key, value] : c.states_after) EXPECT_EQ(state_of(key), value) << key;
  EXPECT_TRUE(sync_.requests().empty()) << "disabling never calls the service";
}

INSTANTIATE_TEST_SUITE_P(Disable, DisableCases, ::testing::ValuesIn(kDisableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
