// The sync engine's shared state: the flag texts and their consistency rule, the device id entry, the account
// and the context a sync operation opens (with the failures of each step) and the runtime status.
#include <gtest/gtest.h>

#include "auth_store/auth_store.h"
#include "sync/engine/root_keys.h"
#include "sync/engine/sync_state.h"
#include "sync/sync_endpoints.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using Kind = SyncEngineError::Kind;
using engine::RecoveryPhase;

// Checks the local state a sync operation starts from: stored texts are read into flags, a device
// id, numbers, root keys and an account, and open_sync_context joins such parts into one context.
// Each test starts signed in as kOwner with session generation 1, writes entries with set_state or
// makes the fake keyring fail, then compares the value or the error code. The function below turns
// a flag load into one short text, so a table of cases can tell a failed read, a readable but
// inconsistent set and a usable set apart.
std::string outcome(const engine::EngineResult<engine::SyncStateFlags>& flags) {
  if (!flags) return "err:" + std::string(flags.error().code());
  // Loading and checking are separate steps: the bootstrap phase without a key loads well and is
  // refused here, giving "unusable:database", whereas an unknown phase text already fails the load
  // with "err:database".
  if (auto usable = engine::check_sync_flags(*flags); !usable) return "unusable:" + std::string(usable.error().code());
  // The phase's numeric value is the index, so this order must follow the enumerators of
  // RecoveryPhase, and a new phase needs an entry here.
  const char* phases[] = {"none", "registering", "bootstrap"};
  // The words come in this fixed order, not in the order the entries were stored: enabled and
  // key_configured give "none enabled key".
  return std::string(phases[static_cast<int>(flags->recovery_phase)]) + (flags->device_recovery_pending ? " pending" : "") +
         (flags->device_auth_rotated ? " rotated" : "") + (flags->acknowledgement_pending ? " ack" : "") +
         (flags->enabled ? " enabled" : "") + (flags->key_configured ? " key" : "");
}

using SyncStateTest = SyncEngineTest;

TEST_F(SyncStateTest, FlagsReadOnlyTheExactTextsAndRefuseInconsistentSets) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> entries;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing stored", {}, "none"},
      {"exact true switches a flag on", {{"enabled", "true"}, {"key_configured", "true"}}, "none enabled key"},
      {"capitals read as false", {{"enabled", "TRUE"}}, "none"},
      {"a trailing blank reads as false", {{"enabled", "true "}}, "none"},
      {"an empty phase is none", {{"recovery_phase", ""}}, "none"},
      {"registering", {{"recovery_phase", "registering"}}, "registering"},
      {"bootstrap with a key", {{"recovery_phase", "bootstrap"}, {"key_configured", "true"}}, "bootstrap key"},
      {"a capital B fails the read", {{"recovery_phase", "Bootstrap"}}, "err:database"},
      {"recovery pending and rotated", {{"device_recovery_pending", "true"}, {"device_auth_rotated", "true"}},
       "none pending rotated"},
      {"acknowledgement pending", {{"recovery_code_ack_pending", "true"}}, "none ack"},
      {"rotated without a pending recovery", {{"device_auth_rotated", "true"}}, "unusable:database"},
      {"registering while enabled", {{"recovery_phase", "registering"}, {"enabled", "true"}}, "unusable:database"},
      {"bootstrap without a key", {{"recovery_phase", "bootstrap"}}, "unusable:database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This connection is still held while set_state acquires another one, so the pool has to hand
    // out at least two at a time.
    auto conn = db().acquire();
    // Entries outlive a case, so without this a phase or flag of the case before would mix into
    // the next one.
    ASSERT_TRUE(db::LocalSyncRepository().clear_account_scope(**conn, kOwner));
    for (const auto& [key, value] : c.entries) set_state(key, value);
    EXPECT_EQ(outcome(engine::load_sync_flags(db(), kOwner)), c.expected);
  }
  // The last case left the bootstrap phase without a key, a set the consistency check refuses. The
  // single-flag reads still answer: sync_enabled gives true, and an entry that was never stored
  // reads as false.
  set_state("enabled", "true");
  EXPECT_EQ(*engine::sync_enabled(db(), kOwner), true);
  EXPECT_EQ(*engine::state_flag(db(), kOwner, "cloud_erasure_pending"), false);
}

TEST_F(SyncStateTest, DeviceIdKeepsAStoredUuidOfAnyVersionAndReplacesAnythingElse) {
  // The character at index 14 is the UUID's version, here 4. New ids are version 7, so this shows
  // that an older kind of id is kept.
  set_state("device_id", "6f9619ff-8b86-4011-b42d-00c04fc964ff");
  EXPECT_EQ(*engine::ensure_device_id(db(), kOwner), "6f9619ff-8b86-4011-b42d-00c04fc964ff");

  set_state("device_id", "not-a-uuid");
  const std::string fresh = *engine::ensure_device_id(db(), kOwner);
  EXPECT_NE(fresh, "not-a-uuid");
  // 32 hex digits and 4 hyphens make 36 characters; index 14 is the first digit after the second
  // hyphen.
  EXPECT_EQ(fresh.size(), 36u);
  EXPECT_EQ(fresh[14], '7') << fresh;
  // The replacement must be written back before it is returned, or each call would give the device
  // another id.
  EXPECT_EQ(state_of("device_id"), fresh);
  EXPECT_EQ(*engine::ensure_device_id(db(), kOwner), fresh);
}

TEST_F(SyncStateTest, KeyEpochTextsReadWithAnOptionalPlusAndNothingElse) {
  // The range is that of an unsigned 32-bit number: 4294967295 is the last value accepted and one
  // more gives nothing instead of wrapping to 0. A lone "+" has no digits and gives nothing too.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"2", 2u},           {"+7", 7u},          {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {"-1", std::nullopt}, {"3a", std::nullopt}, {"", std::nullopt},         {"+", std::nullopt},
      {" 2", std::nullopt}, {"++2", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(engine::parse_key_epoch(text), expected);
  }
}

TEST_F(SyncStateTest, SignedNumbersReadWithAnOptionalSignAndNothingElse) {
  // The upper limit is INT64_MAX, and one above it gives nothing. One sign is allowed, so "-3"
  // reads as -3 and "+-3" does not read at all.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0},   {"+42", 42}, {"-3", -3}, {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt}, {"+-3", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt},
      {"12s", std::nullopt}, {" 1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(engine::parse_state_int64(text), expected);
  }
}

TEST_F(SyncStateTest, TheAccountIsTheSignedInOwnerAndNothingWhenSignedOut) {
  auto account = engine::current_sync_account(state());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->owner_key, kOwner);
  EXPECT_EQ(account->session_generation, 1u);
  EXPECT_EQ(account->runtime, state().sync_runtime());
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  EXPECT_FALSE(engine::current_sync_account(state()));
}

TEST_F(SyncStateTest, TheContextSignsForTheDeviceAtTheSyncBaseUrl) {
  auto context = open_context();
  EXPECT_EQ(context.client.base_url(), sync_.base_url() + "/api/v1/sync");
  EXPECT_EQ(context.account_scope, kOwner);
  // The entry is read after the context was opened, which is what stored an id for this new
  // account.
  EXPECT_EQ(context.device_id, state_of("device_id"));
  ASSERT_NE(context.client.identity(), nullptr);
  EXPECT_EQ(context.client.identity()->device_id, context.device_id);
  EXPECT_EQ(context.data_folder, state().recordings_dir());
  EXPECT_EQ(context.local_user_id, state().user().id);
  EXPECT_EQ(context.session_generation, 1u);
  // The same identity the next time: it is kept in the keyring.
  EXPECT_EQ(open_context().device_id, context.device_id);
}

class DoubleSlashBackend : public SyncEngineTest {
 protected:
  // The backend URL ends in two slashes here, so plainly appending "/api/v1/sync" would put three
  // in a row. The suffix goes through the constructor because the base fixture sets the
  // environment variable before it builds the application.
  DoubleSlashBackend() : SyncEngineTest("//") {}
};

TEST_F(DoubleSlashBackend, TheSyncBaseUrlHasOneSlashBeforeTheSyncPath) {
  EXPECT_EQ(open_context().client.base_url(), sync_.base_url() + "/api/v1/sync");
}

TEST_F(SyncStateTest, OpeningTheContextFailsForEachMissingOrMovedPart) {
  EXPECT_EQ(engine::open_sync_context(state(), "auth:https://clerk.example:user_2", 1).error().code(),
            "account_changed");
  // The owner is right but the generation is 2 while the session is at 1, so a caller holding on
  // to a different session of the same account is refused as well.
  EXPECT_EQ(engine::open_sync_context(state(), kOwner, 2).error().code(), "account_changed");
  keyring().set_failing(true);
  EXPECT_EQ(engine::open_sync_context(state(), kOwner, 1).error().code(), "key_store");
  // The keyring works again before the sign-out, so the last refusal comes from the missing
  // session and not from the key store.
  keyring().set_failing(false);
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  EXPECT_EQ(engine::open_sync_context(state(), kOwner, 1).error(), SyncEngineError(Kind::NotAuthenticated));
}

TEST_F(SyncStateTest, RootKeysOfAFailingKeyringAreKeyStoreErrors) {
  // An empty keyring is a successful load without a key, which callers must keep apart from the
  // key_store error of a keyring that fails.
  EXPECT_EQ(*engine::load_root_key(&keyring(), kOwner), std::nullopt);
  auto stored = engine::store_root_key(&keyring(), kOwner, key_filled(3));
  ASSERT_TRUE(stored);
  // key_in reads through key_store and not through the engine, so this proves that the key reached
  // the keyring. Comparing commitments at one epoch stands in for comparing the keys.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(key_filled(3), 1));
  keyring().set_failing(true);
  EXPECT_EQ(engine::load_root_key(&keyring(), kOwner).error().code(), "key_store");
  EXPECT_EQ(engine::store_root_key(&keyring(), kOwner, key_filled(4)).error().code(), "key_store");
  // A null keyring pointer is reported as an error and is not dereferenced.
  EXPECT_EQ(engine::load_root_key(nullptr, kOwner).error().code(), "key_store");
}

TEST_F(SyncStateTest, PublishingSetsTheStartOnlyForScanningOrTheFirstPhase) {
  auto context = open_context();
  const auto first = clock_.now();
  // No phase was published before, so Pushing sets the start time although it is not Scanning. The
  // Error phase five seconds later must leave that start alone.
  engine::publish_runtime_status(context, SyncPhase::Pushing, std::nullopt);
  clock_.advance(std::chrono::seconds(5));
  engine::publish_runtime_status(context, SyncPhase::Error, "offline");
  {
    auto published = state().sync_runtime()->status().read();
    EXPECT_EQ(published->account_scope, kOwner);
    EXPECT_EQ(published->session_generation, 1u);
    EXPECT_EQ(published->status.phase, SyncPhase::Error);
    EXPECT_EQ(published->status.last_error_code, "offline");
    EXPECT_EQ(published->status.last_started_at, first);
  }
  engine::publish_runtime_status(context, SyncPhase::Scanning, std::nullopt);
  auto published = state().sync_runtime()->status().read();
  // Scanning begins a new run: the start moves to five seconds after the first one, and the old
  // "offline" code is gone.
  EXPECT_EQ(published->status.last_started_at, clock_.now());
  EXPECT_EQ(published->status.last_error_code, std::nullopt);
}

}  // namespace
}  // namespace orlix::sync::testing
