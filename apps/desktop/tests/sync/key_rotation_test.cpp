// The key steps of a rotation: clearing the record with or without the acknowledgement, which staged key
// belongs to the record, the key a session uses, and the order of the keyring writes.
#include <gtest/gtest.h>

#include "sync/engine/key_rotation.h"
#include "sync/engine/root_keys.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::Acknowledgement;

// The tests tell the two keys apart by comparing commitments at epoch 3, not by raw bytes.
const RootKey kOld = key_filled(1);
const RootKey kNew = key_filled(2);

class KeyRotationTest : public SyncEngineTest {
 protected:
  // Writes the three record entries exactly as given, without checking them, so a test can also
  // store a malformed record.
  void record(std::string target, std::string epoch, std::string commitment) {
    set_state("rotation_target", target);
    set_state("rotation_request_epoch", epoch);
    set_state("rotation_key_commitment", commitment);
  }
  // The epoch text and the epoch inside the commitment must agree. Both are 3 here, and the
  // comparisons in these tests use 3 as well, so changing one means changing all of them.
  void complete_record() { record(kTargetDevice, "3", commitment_of(kNew, 3)); }
  // Folds each outcome into one string: an error gives its code, an empty result "none", and a key
  // "new" or "other" by its commitment. An unexpected error therefore shows up by name in a failed
  // comparison.
  std::string staged_key() {
    auto key = engine::load_staged_rotation_key(db(), &keyring(), kOwner);
    if (!key) return std::string(key.error().code());
    return *key ? commitment_of(**key, 3) == commitment_of(kNew, 3) ? "new" : "other" : "none";
  }
};

TEST_F(KeyRotationTest, DiscardClearsTheRecordAndResetsOrKeepsTheAcknowledgement) {
  struct Case {
    const char* name;
    // With nullopt the entry is not written at all, which is a different start from a stored
    // "false".
    std::optional<const char*> stored_ack;
    Acknowledgement acknowledgement;
    const char* expected_ack;
  };
  const Case cases[] = {
      {"reset", "true", Acknowledgement::Reset, "false"},
      {"keep a stored true", "true", Acknowledgement::Keep, "true"},
      {"keep without an entry", std::nullopt, Acknowledgement::Keep, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto conn = db().acquire();
    // The second case ends with a stored "true". Without this clearing, the third case would find
    // that entry and no longer test a missing one.
    ASSERT_TRUE(db::LocalSyncRepository().clear_account_scope(**conn, kOwner));
    complete_record();
    // complete_record() does not write this entry, so it is set here. Otherwise the check below
    // that it ends up empty would prove nothing.
    set_state("rotation_prepared_epoch", "3");
    if (c.stored_ack) set_state("recovery_code_ack_pending", *c.stored_ack);
    put_key(key_store::kStagedRootKeyService, kNew);
    ASSERT_TRUE(engine::discard_staged_rotation(db(), &keyring(), kOwner, c.acknowledgement));
    for (auto key : {"rotation_target", "rotation_prepared_epoch", "rotation_request_epoch", "rotation_key_commitment"}) {
      EXPECT_EQ(state_of(key), "") << key;
    }
    EXPECT_EQ(state_of("recovery_code_ack_pending"), c.expected_ack);
    EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), "none");
  }
  // No staged item: still a success.
  EXPECT_TRUE(engine::discard_staged_rotation(db(), &keyring(), kOwner, Acknowledgement::Reset));
}

// The staged key has to go before the record does. When the keyring refuses the removal, the
// record must still describe the key that is left, so that the discard can be repeated.
TEST_F(KeyRotationTest, AFailedKeyringRemovalLeavesTheRecord) {
  complete_record();
  put_key(key_store::kStagedRootKeyService, kNew);
  keyring().set_failing(true);
  EXPECT_EQ(engine::discard_staged_rotation(db(), &keyring(), kOwner, Acknowledgement::Reset).error().code(),
            "key_store");
  // Switched off first so that the checks below run against a working keyring.
  keyring().set_failing(false);
  EXPECT_EQ(state_of("rotation_target"), kTargetDevice);
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), commitment_of(kNew, 3));
}

// The staged key is the same in every case and just the record varies. An invalid record yields
// "none" and not an error, since staged_key() would return the error's code.
TEST_F(KeyRotationTest, OnlyAStagedKeyOfAValidRecordIsTheRotationKey) {
  put_key(key_store::kStagedRootKeyService, kNew);
  std::string one_off = commitment_of(kNew, 3);
  // Swaps one character for a different one whatever it was: '0' becomes '1', anything else
  // becomes '0'. The length stays right, so the refusal must come from comparing the content.
  one_off[10] = one_off[10] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::string target, epoch, commitment;
    const char* expected;
  };
  // Each bad record has a single flaw. The "epoch one" case carries the correct commitment for
  // epoch 1, so it is the epoch itself that is refused, and "3x" must not be read as 3.
  const Case cases[] = {
      {"a complete record", kTargetDevice, "3", commitment_of(kNew, 3), "new"},
      {"epoch one", kTargetDevice, "1", commitment_of(kNew, 1), "none"},
      {"a 63-character commitment", kTargetDevice, "3", commitment_of(kNew, 3).substr(1), "none"},
      {"an empty target", "", "3", commitment_of(kNew, 3), "none"},
      {"a commitment one character off", kTargetDevice, "3", one_off, "none"},
      {"an epoch with trailing letters", kTargetDevice, "3x", commitment_of(kNew, 3), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record(c.target, c.epoch, c.commitment);
    EXPECT_EQ(staged_key(), c.expected);
  }
}

TEST_F(KeyRotationTest, ThePendingKeyIsTheStagedOneOrTheAdoptedRootKey) {
  complete_record();
  // The lambda returns C strings, which is why the checks use EXPECT_STREQ: it compares the text,
  // where EXPECT_EQ would compare pointers.
  auto pending = [&] {
    auto key = engine::pending_rotation_key(db(), &keyring(), kOwner);
    return *key ? commitment_of(**key, 3) == commitment_of(kNew, 3) ? "new" : "other" : "none";
  };
  put_key(key_store::kRootKeyService, kOld);
  // A root key is present, but it is kOld, whose commitment differs from the recorded one, so it
  // does not count as the rotation's key.
  EXPECT_STREQ(pending(), "none");
  put_key(key_store::kStagedRootKeyService, kNew);
  EXPECT_STREQ(pending(), "new");
  ASSERT_TRUE(engine::remove_staged_root_key(&keyring(), kOwner));
  // This is the state after a promotion: nothing is staged and the root key itself matches the
  // record's commitment.
  put_key(key_store::kRootKeyService, kNew);
  EXPECT_STREQ(pending(), "new");
}

// The order of the checks matters. Those that must leave the keyring alone come first, because the
// first successful Adopt moves the staged key into the root key's place.
TEST_F(KeyRotationTest, TheSessionKeyFollowsTheRotationThisDeviceOwns) {
  put_key(key_store::kRootKeyService, kOld);
  put_key(key_store::kStagedRootKeyService, kNew);
  complete_record();
  auto resolved = [&](SyncStatusResponse status,
                      engine::StagedKeyUse use = engine::StagedKeyUse::Adopt) -> std::string {
    auto key = engine::resolve_session_root_key(db(), &keyring(), kOwner, status, use);
    if (!key) return std::string(key.error().code());
    if (!*key) return "none";
    const std::string c = commitment_of(**key, 3);
    return c == commitment_of(kNew, 3) ? "new" : c == commitment_of(kOld, 3) ? "old" : "other";
  };
  auto owned = healthy_status(3);
  owned.rotation_pending = owned.rotation_owned_by_device = true;
  auto owned_elsewhere = owned;
  owned_elsewhere.rotation_owned_by_device = false;
  auto owned_at_other_epoch = owned;
  // The server status says epoch 4 while the record says 3, so the staged key cannot belong to
  // this rotation.
  owned_at_other_epoch.key_epoch = 4;

  EXPECT_EQ(resolved(owned_elsewhere), "old");  // even with a staged key
  // The device owns the rotation but has no key for it. The answer is no key, not a fallback to
  // kOld, and the staged key is kept.
  EXPECT_EQ(resolved(owned_at_other_epoch), "none");
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), commitment_of(kNew, 3));
  EXPECT_EQ(resolved(owned, engine::StagedKeyUse::LeaveStaged), "new");  // enabling registers with it
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), commitment_of(kNew, 3));
  EXPECT_EQ(key_in(key_store::kRootKeyService, 3), commitment_of(kOld, 3));
  EXPECT_EQ(resolved(owned), "new");  // promoted
  EXPECT_EQ(key_in(key_store::kRootKeyService, 3), commitment_of(kNew, 3));
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), "none");
  EXPECT_EQ(resolved(owned), "new");  // the adopted root key, by its commitment
  // Without its epoch the record is incomplete, so even the root key that matched a moment ago is
  // no longer given out for an owned rotation.
  set_state("rotation_request_epoch", "");
  EXPECT_EQ(resolved(owned), "none");
}

TEST_F(KeyRotationTest, RootKeysAreDeletedRootFirstAndPromotedRootFirst) {
  put_key(key_store::kStagedRootKeyService, kNew);
  ASSERT_TRUE(engine::delete_root_keys(&keyring(), kOwner));  // no root key: the staged one still goes
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), "none");

  put_key(key_store::kRootKeyService, kOld);
  put_key(key_store::kStagedRootKeyService, kNew);
  keyring().set_failing_saves(true);
  // The function takes the key by value, so it gets a duplicate and kNew stays usable for the
  // comparisons that follow.
  EXPECT_EQ(engine::promote_staged_root_key(&keyring(), kOwner, kNew.duplicate()).error().code(), "key_store");
  keyring().set_failing_saves(false);
  // The failed save has left the old root key in place, so the device still has a root key and the
  // promotion can be tried again.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 3), commitment_of(kOld, 3));
  auto promoted = engine::promote_staged_root_key(&keyring(), kOwner, kNew.duplicate());
  ASSERT_TRUE(promoted);
  EXPECT_EQ(commitment_of(*promoted, 3), commitment_of(kNew, 3));
  EXPECT_EQ(key_in(key_store::kRootKeyService, 3), commitment_of(kNew, 3));
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 3), "none");
}

}  // namespace
}  // namespace orlix::sync::testing
