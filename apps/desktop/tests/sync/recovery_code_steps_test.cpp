// The recovery code over the fake sync service: which key a revealed or acknowledged code belongs to, what a
// malformed code is, and what an import leaves for each standing of the device (unknown to the service,
// registered with or without a key, refused as another realm's).
#include <gtest/gtest.h>

#include "orlix/sync/recovery_code.h"
#include "sync/engine/recovery_code_steps.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

// Both checks are handed to the engine as its view of the session. This one succeeds on each call,
// so an error seen with it has another cause.
const engine::SessionCheck kCurrent = [] { return engine::EngineResult<void>{}; };
// Fails with AccountChanged from the first call on, which the tests below read back as
// "account_changed".
const engine::SessionCheck kChanged = [] {
  return engine::EngineResult<void>(SyncEngineError(SyncEngineError::Kind::AccountChanged));
};

// The keys are filled with different values so that their codes and commitments differ; a result
// can then be traced to the one key it came from. They must stay above kRealmCode and the case
// tables, because namespace-scope objects of one source file are initialised in the order they are
// defined.
const RootKey kRealmKey = key_filled(1);
const RootKey kRotationKey = key_filled(2);
const RootKey kOtherKey = key_filled(7);

// Folds a result into one comparable string: the error's code on failure, "ok" for a success
// without a value, otherwise the value itself. A case table can so hold codes and errors in the
// same column.
template <class T>
std::string code_or_error(const engine::EngineResult<T>& result) {
  if (!result) return std::string(result.error().code());
  // The branch has to be constexpr: with an ordinary if, `*result` would also be compiled for a
  // void result and could not be returned as a string.
  if constexpr (std::is_void_v<T>) {
    return "ok";
  } else {
    return *result;
  }
}

TEST(RecoveryCodeParsing, OnlyAWellFormedCodeGivesItsKey) {
  const std::string good = kRealmKey.recovery_code();
  std::string bad_checksum = good;
  // Picks a digit that is sure to differ from the last one: a final '0' becomes '1', and whatever
  // else stands there becomes '0'.
  bad_checksum.back() = bad_checksum.back() == '0' ? '1' : '0';
  // Each entry breaks the good code in one way, apart from the empty text, and all of them must
  // give the same error code, so the caller can't tell which part was wrong.
  const std::string cases[] = {
      "OXS2" + good.substr(4),                   // another prefix
      bad_checksum,                               // the checksum of other digits
      good.substr(0, 20) + " " + good.substr(20),  // a space among the digits
      good + "-0",                               // a stray group
      good.substr(0, good.size() - 1) + "G",     // a letter that is no hex digit
      "",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    auto parsed = engine::parse_recovery_code(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code(), "recovery_code_mismatch");
  }
  // Blanks around the code are dropped, as a pasted code may bring them along, while the blank
  // between digits in the cases above is refused.
  auto parsed = engine::parse_recovery_code("  " + good + "\n");
  ASSERT_TRUE(parsed);
  // The keys are compared through their commitments, both taken at epoch 1, since a commitment
  // depends on the epoch as well as on the key.
  EXPECT_EQ(commitment_of(*parsed, 1), commitment_of(kRealmKey, 1));
}

// Which key a revealed code (and an acknowledgement) refers to.
struct RevealCase {
  const char* name;
  // Without a value the state is left unset, which is a different start from a stored "false".
  std::optional<const char*> ack;
  bool rotation = false;  // a complete rotation record at epoch 2 naming kRotationKey
  bool root = false;      // kRealmKey as root key
  bool staged = false;    // kRotationKey as staged key
  const char* reveal;     // "realm", "rotation" or an error code
  // "ok" or an error code; it differs from `reveal` where a code can be shown but nothing is
  // pending.
  const char* acknowledge;
};

// A pending rotation takes precedence over the root key: with both keys held, the rotation's code
// is the one revealed. Once that code is saved, neither call falls back to the root key; both
// answer rotation_not_ready. With no rotation, the root key's code can be revealed whether or not
// it is pending, but acknowledged only while it is.
const RevealCase kRevealCases[] = {
    {"the_root_keys_code", std::nullopt, false, true, false, "realm", "rotation_not_ready"},
    {"the_root_keys_code_before_it_is_saved", "true", false, true, false, "realm", "ok"},
    {"no_key", "true", false, false, false, "recovery_required", "recovery_required"},
    {"a_rotations_code_before_it_is_saved", "true", true, true, true, "rotation", "ok"},
    {"a_rotations_code_once_saved", "false", true, true, true, "rotation_not_ready", "rotation_not_ready"},
    {"a_rotation_whose_key_was_adopted", "true", true, false, false, "recovery_required", "recovery_required"},
};

class RevealCases : public SyncEngineTest, public ::testing::WithParamInterface<RevealCase> {
 protected:
  // Writes only what the case names, so a flag left false means the state or key is absent, not
  // empty.
  void arrange() {
    const RevealCase& c = GetParam();
    if (c.ack) set_state("recovery_code_ack_pending", *c.ack);
    if (c.rotation) {
      set_state("rotation_target", kTargetDevice);
      set_state("rotation_request_epoch", "2");
      // The commitment is made for epoch 2, the same epoch as in the request above, so that the
      // staged kRotationKey matches the record.
      set_state("rotation_key_commitment", commitment_of(kRotationKey, 2));
    }
    if (c.root) put_key(key_store::kRootKeyService, kRealmKey);
    if (c.staged) put_key(key_store::kStagedRootKeyService, kRotationKey);
  }
  // Turns the table's "realm" and "rotation" into the code of that key; other words are error
  // codes and pass through unchanged.
  std::string expected(const char* outcome) {
    if (std::string(outcome) == "realm") return kRealmKey.recovery_code();
    if (std::string(outcome) == "rotation") return kRotationKey.recovery_code();
    return outcome;
  }
};

TEST_P(RevealCases, RevealTheCodeInQuestionAndWriteNothing) {
  arrange();
  // Read before the call because the start differs by case: unset, "true" or "false". Revealing
  // must keep it, so a code can be shown again before it is acknowledged.
  const auto before = state_of("recovery_code_ack_pending");
  EXPECT_EQ(code_or_error(engine::recovery_code_to_reveal(db(), &keyring(), kOwner, kCurrent)),
            expected(GetParam().reveal));
  EXPECT_EQ(state_of("recovery_code_ack_pending"), before);
}

TEST_P(RevealCases, AcknowledgeOnlyAPendingCodeWhoseKeyIsHeld) {
  arrange();
  const auto before = state_of("recovery_code_ack_pending");
  const std::string outcome = code_or_error(engine::acknowledge_recovery_code_saved(db(), &keyring(), kOwner, kCurrent));
  EXPECT_EQ(outcome, GetParam().acknowledge);
  // A success turns "true" into "false"; an error leaves the earlier value, and an unset state
  // stays unset. The explicit optional gives both branches of the conditional one type.
  EXPECT_EQ(state_of("recovery_code_ack_pending"), outcome == "ok" ? std::optional<std::string>("false") : before);
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RecoveryCode, RevealCases, ::testing::ValuesIn(kRevealCases),
                         [](const auto& info) { return std::string(info.param.name); });

using RecoveryCodeSessionTest = SyncEngineTest;

// Key and pending flag are those of the case the_root_keys_code_before_it_is_saved, where both
// calls succeed, so the session check alone accounts for the errors here.
TEST_F(RecoveryCodeSessionTest, ASessionChangeEndsRevealAndAcknowledgementWithoutWriting) {
  put_key(key_store::kRootKeyService, kRealmKey);
  set_state("recovery_code_ack_pending", "true");
  EXPECT_EQ(code_or_error(engine::recovery_code_to_reveal(db(), &keyring(), kOwner, kChanged)), "account_changed");
  EXPECT_EQ(code_or_error(engine::acknowledge_recovery_code_saved(db(), &keyring(), kOwner, kChanged)),
            "account_changed");
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
}

// The standing of the importing device at the service, and what the import leaves.
enum class Standing {
  Unknown,            // not registered; the realm holds kRealmKey at epoch 1
  UnknownNoRealm,     // not registered; no realm yet
  RegisteredNoKey,    // registered with kRealmKey, the keyring lost it
  RegisteredWithKey,  // registered, kRealmKey in the keyring
};

struct ImportCase {
  const char* name;
  Standing standing;
  std::string code;
  bool previous_key = false;  // kOtherKey in the keyring before (an unknown device only)
  const char* expected;
  const char* key_after;  // "realm", "other" (kOtherKey) or "none"
  // The sync states to check afterwards; std::nullopt demands that the state is unset, and states
  // not listed are not checked.
  std::vector<std::pair<const char*, std::optional<std::string>>> states_after;
  // How many times the import must call the purge it is given.
  int purges = 0;
};

const std::string kRealmCode = kRealmKey.recovery_code();
// Only the four leading characters change; digits and checksum stay those of the good code.
const std::string kBadPrefix = "OXS2" + kRealmCode.substr(4);

using States = std::vector<std::pair<const char*, std::optional<std::string>>>;
// The cursor goes from the 42 the test stores to 0, so that a device that joins reads the feed
// from its start.
const States kJoinedAfresh = {{"key_configured", "true"}, {"recovery_phase", "bootstrap"},
                              {"bootstrap_attempts", "0"}, {"bootstrap_retry_at", "0"},
                              {"enabled", "true"},         {"pull_cursor", "0"},
                              {"recovery_code_ack_pending", "false"}};
// What a failed import leaves on an unknown device: the joining has begun, but sync stays off and
// no key counts as configured.
const States kStillJoining = {{"recovery_phase", "registering"}, {"enabled", "false"}, {"key_configured", std::nullopt}};
// The import must stop before it writes any of these; 42 is the cursor stored by the test.
const States kUntouched = {{"recovery_phase", std::nullopt}, {"enabled", std::nullopt}, {"pull_cursor", "42"}};

// The same bad prefix ends differently by standing: an unknown device is left in the registering
// phase, a known one keeps its states as they were. In the last case the code comes from a third
// key, key_filled(8), so that kOtherKey found afterwards can only be the previous key and not the
// imported one.
const ImportCase kImportCases[] = {
    {"an_unknown_device_joins_afresh", Standing::Unknown, kRealmCode, false, "ok", "realm", kJoinedAfresh, 1},
    {"a_new_realm_starts_at_epoch_1", Standing::UnknownNoRealm, kRealmCode, false, "ok", "realm", kJoinedAfresh, 1},
    {"a_known_device_that_lost_its_key_resumes", Standing::RegisteredNoKey, kRealmCode, false, "ok", "realm",
     {{"enabled", "true"}, {"key_configured", "true"}, {"pull_cursor", "42"}, {"recovery_phase", std::nullopt}}, 0},
    {"a_device_with_a_key_refuses", Standing::RegisteredWithKey, kRealmCode, false, "key_already_configured", "realm",
     kUntouched, 0},
    {"a_bad_prefix_when_joining", Standing::Unknown, kBadPrefix, false, "recovery_code_mismatch", "none",
     kStillJoining, 0},
    {"stray_characters_when_joining", Standing::Unknown, kRealmCode + "x", true, "recovery_code_mismatch", "other",
     kStillJoining, 0},
    {"a_bad_prefix_on_a_known_device", Standing::RegisteredNoKey, kBadPrefix, false, "recovery_code_mismatch", "none",
     kUntouched, 0},
    {"another_realms_code_leaves_no_key", Standing::Unknown, kOtherKey.recovery_code(), false,
     "recovery_code_mismatch", "none", kStillJoining, 0},
    {"another_realms_code_puts_the_previous_key_back", Standing::Unknown, key_filled(8).recovery_code(), true,
     "recovery_code_mismatch", "other", kStillJoining, 0},
};

class ImportCases : public SyncEngineTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportCases, LeaveTheDeviceAsItsStandingRequires) {
  const ImportCase& c = GetParam();
  auto context = open_context();
  // A value other than 0, so that a cursor that was reset can be told from one that was kept.
  set_state("pull_cursor", "42");
  switch (c.standing) {
    // Gives the service a realm at epoch 1 but no registration of this device, so the imported key
    // has a commitment to be measured against.
    case Standing::Unknown: sync_.set_key_epoch(kServiceAccount, 1, commitment_of(kRealmKey, 1)); break;
    case Standing::UnknownNoRealm: break;
    // Falls through on purpose: a device with a key is also registered, and differs from the next
    // standing only by the key in the keyring.
    case Standing::RegisteredWithKey: put_key(key_store::kRootKeyService, kRealmKey); [[fallthrough]];
    case Standing::RegisteredNoKey: ASSERT_TRUE(engine::register_device(context.client, kRealmKey, 1)); break;
  }
  if (c.previous_key) put_key(key_store::kRootKeyService, kOtherKey);
  int purges = 0;
  const engine::PurgeAssetTransfers purge = [&](const engine::SyncContext&) -> engine::EngineResult<void> {
    ++purges;
    return {};
  };

  EXPECT_EQ(code_or_error(engine::import_recovery_code(context, c.code, kCurrent, purge)), c.expected);
  // Read as a commitment at epoch 1, or "none" for an empty slot, to match the expectation built
  // below.
  const std::string key_after = key_in(key_store::kRootKeyService, 1);
  EXPECT_EQ(key_after, std::string(c.key_after) == "realm"   ? commitment_of(kRealmKey, 1)
                       : std::string(c.key_after) == "other" ? commitment_of(kOtherKey, 1)
                                                               : "none");
  for (const auto& [key, value] : c.states_after) EXPECT_EQ(state_of(key), value) << key;
  EXPECT_EQ(purges, c.purges);
  // For UnknownNoRealm nothing was set at the service beforehand, so here the epoch and the
  // commitment can only come from the import itself.
  if (std::string(c.expected) == "ok") {
    EXPECT_EQ(sync_.key_epoch(kServiceAccount), 1u);
    EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment_of(kRealmKey, 1));
    // A device for which the service holds no epoch passes too; one that is recorded must be 1.
    EXPECT_EQ(sync_.device(kServiceAccount, context.device_id)->key_epoch.value_or(1), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Import, ImportCases, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecoveryCodeSessionTest, ImportRefusesWhatTheServicesStandingForbids) {
  struct Case {
    const char* name;
    SyncStatusResponse status;
    const char* expected;
  };
  auto pending = healthy_status(2);
  pending.rotation_pending = true;
  // The code imported is the realm's good one, so each refusal comes from the scripted status.
  const Case cases[] = {{"unavailable", unavailable_status(1), "service_unavailable"},
                        {"revoked", revoked_status(1), "device_revoked"},
                        {"rotation elsewhere", pending, "rotation_not_ready"}};
  auto context = open_context();
  const engine::PurgeAssetTransfers purge = [](const engine::SyncContext&) { return engine::EngineResult<void>{}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.script("GET", "/status", status_reply(c.status));
    EXPECT_EQ(code_or_error(engine::import_recovery_code(context, kRealmCode, kCurrent, purge)), c.expected);
  }
  // Checked once after all three refusals: the status is judged before anything is stored or sent.
  // A mismatched code on an unknown device, by contrast, leaves the registering phase behind.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), "none");
  EXPECT_EQ(state_of("recovery_phase"), std::nullopt);
  EXPECT_EQ(requests_to("POST", "/devices"), 0u);
}

// The purge comes before the device is switched on: when it fails, the key is kept but the phase
// stays at registering and sync stays off.
TEST_F(RecoveryCodeSessionTest, AFailedPurgeStopsAJoiningImportAfterTheRegistration) {
  auto context = open_context();
  const engine::PurgeAssetTransfers failing = [](const engine::SyncContext&) {
    return engine::EngineResult<void>(SyncEngineError(SyncEngineError::Kind::AudioIo));
  };
  EXPECT_EQ(code_or_error(engine::import_recovery_code(context, kRealmCode, kCurrent, failing)), "audio_io");
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(kRealmKey, 1)) << "the registered key stays";
  EXPECT_EQ(state_of("recovery_phase"), "registering");
  EXPECT_EQ(state_of("enabled"), "false");
}

}  // namespace
}  // namespace orlix::sync::testing
