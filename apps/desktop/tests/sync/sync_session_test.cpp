// The sync session over the fake sync service: each way a rotation record, the keyring and the service's
// answers meet (the table below), with the state entries, keyring items, outcome and status calls they leave,
// and the rotation that stopped after adoption and before finalization.
#include <gtest/gtest.h>

#include "orlix/sync/pull_response.h"
#include "sync/engine/sync_session.h"
#include "sync/sync_endpoints.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

// Keys: the account's key before the rotation, and the rotation's new key for epoch 3.
const RootKey kOld = key_filled(1);
const RootKey kNew = key_filled(2);
// Rows place the service's epoch against this 3: a realm at 2 has not taken the rotation yet, one
// at 3 has, and one at 4 or 5 has moved past it.
constexpr std::uint32_t kRequested = 3;

// How whole the seeded record is: `NoEpoch` leaves the request epoch empty, and `ShortCommitment`
// drops the first character of the key commitment. `None` writes no entry at all, which
// `record_after` tells apart from entries that were emptied.
enum class Record { None, Complete, NoEpoch, ShortCommitment };
// Which key sits in which keyring item before the session runs. `RootOldStagedNew` is a rotation
// before adoption, `RootNew` one after it, and `RootOld` beside a record means that the rotation
// key is lost.
enum class Keys { None, RootOld, RootOldStagedNew, RootNew, StagedNew };

// The two flags pick the branch: pending and owned continues this device's rotation, pending but
// not owned gives way to another device's, and neither sends the session to the device list to
// learn whether the target was revoked.
SyncStatusResponse status_at(std::uint32_t epoch, bool pending = false, bool owned = false) {
  auto status = healthy_status(epoch);
  status.rotation_pending = pending;
  status.rotation_owned_by_device = owned;
  return status;
}

struct Reply {
  int status = 200;
  std::string error;  // the service's error code for a refusal
};

// Rows fill this aggregate by position, so the order of the fields is part of the table. Fields
// with defaults stand last, which lets most rows stop at `root_after`; a new optional field
// belongs at the end, or the values after it shift.
struct SessionCase {
  const char* name;
  Record record;
  Keys keys;
  std::optional<SyncStatusResponse> status;  // none: the first status call is refused with `status_refusal`
  std::optional<bool> target_revoked;        // the device list, when the session asks for it
  // The epoch at which the session must register with the new key. It scripts the accepting reply
  // and also turns on the check of the registration body; without a value neither happens.
  std::optional<std::uint32_t> registers_at;
  std::vector<Reply> registrations_or_revocations;  // extra scripted refusals, in order
  // The second status reply, for the rows where the session asks again once the rotation is
  // settled. It goes with a `status_calls` of 2.
  std::optional<SyncStatusResponse> refetched;
  const char* outcome;  // "cycle with old", "cycle with new" or the error code
  std::size_t status_calls;
  const char* record_after;  // "none", "kept", "cleared" or "completed"
  // "absent" means that the entry does not exist. Seeded records start at "false", so "true" shows
  // a write by the session; it is expected in each row whose cycle runs with the new key.
  const char* ack_after;
  const char* staged_after;  // "new" or "none"
  const char* root_after;    // "old", "new" or "none"
  const char* status_refusal = "";
  bool revokes = false;
  // The session pulls under the old key before the new one replaces it (the feed is empty here).
  bool pulls_under_old_key = false;
  // The service answers by its own rules instead of the scripted replies: the realm at the status' epoch, this
  // device registered there with the old key and the target active. It reads the feed only to a device
  // registered at the realm's epoch.
  bool service_rules = false;
};

// The letter in a name groups the rows. B is a pending rotation this device owns and C one owned
// elsewhere. D has nothing pending, so the target's state and the epoch decide. E starts from an
// incomplete record. For an active target with the request at epoch 3, a realm at 2 is one below,
// so the revocation is sent again (D6), while a realm at 5 can no longer take it and ends in
// "rotation_not_ready" (D7).
const SessionCase kSessionCases[] = {
    {"no_record_goes_straight_to_the_cycle", Record::None, Keys::RootOld, status_at(2), {}, {}, {}, {},
     "cycle with old", 1, "none", "absent", "none", "old"},
    {"no_key_is_recovery_required", Record::None, Keys::None, status_at(2), {}, {}, {}, {}, "recovery_required", 1,
     "none", "absent", "none", "none"},
    {"a_status_refusal_of_a_revoked_device_clears_the_record", Record::Complete, Keys::RootOldStagedNew,
     std::nullopt, {}, {}, {}, {}, "device_revoked", 1, "cleared", "false", "none", "old", "sync_device_revoked"},
    {"a_status_refusal_for_recovery_clears_the_record", Record::Complete, Keys::RootOldStagedNew, std::nullopt, {},
     {}, {}, {}, "recovery_required", 1, "cleared", "false", "none", "old", "sync_recovery_required"},
    {"a_refusal_without_a_record_changes_nothing", Record::None, Keys::RootOld, std::nullopt, {}, {}, {}, {},
     "device_revoked", 1, "none", "absent", "none", "old", "sync_device_revoked"},
    {"B_a_rotation_under_way_registers_the_staged_key_and_adopts_it", Record::Complete, Keys::RootOldStagedNew,
     status_at(kRequested, true, true), {}, kRequested, {}, {}, "cycle with new", 1, "kept", "true", "none", "new",
     "", false, true},
    {"B_after_adoption_continues_with_the_promoted_root_key", Record::Complete, Keys::RootNew,
     status_at(kRequested, true, true), {}, kRequested, {}, {}, "cycle with new", 1, "kept", "true", "none", "new"},
    {"B_without_the_rotation_key_is_recovery_required", Record::Complete, Keys::RootOld,
     status_at(kRequested, true, true), {}, {}, {}, {}, "recovery_required", 1, "kept", "false", "none", "old"},
    {"C_a_rotation_owned_elsewhere_clears_the_record", Record::Complete, Keys::RootOldStagedNew,
     status_at(kRequested, true, false), {}, {}, {}, {}, "cycle with old", 1, "cleared", "false", "none", "old"},
    {"D1_target_revoked_at_another_epoch_clears_the_record", Record::Complete, Keys::RootOldStagedNew, status_at(4),
     true, {}, {}, {}, "cycle with old", 1, "cleared", "false", "none", "old"},
    {"D2_target_revoked_at_the_epoch_adopts_the_staged_key", Record::Complete, Keys::RootOldStagedNew,
     status_at(kRequested), true, kRequested, {}, status_at(kRequested), "cycle with new", 2, "cleared", "true",
     "none", "new"},
    {"D2_a_refused_registration_clears_the_record", Record::Complete, Keys::RootOldStagedNew, status_at(kRequested),
     true, {}, {{409, "sync_recovery_code_mismatch"}}, {}, "recovery_code_mismatch", 1, "cleared", "false", "none",
     "old"},
    {"D3_target_revoked_and_the_key_already_adopted", Record::Complete, Keys::RootNew, status_at(kRequested), true, {},
     {}, status_at(kRequested), "cycle with new", 2, "cleared", "true", "none", "new"},
    {"D4_target_revoked_without_the_rotation_key", Record::Complete, Keys::RootOld, status_at(kRequested), true, {},
     {}, {}, "recovery_required", 1, "cleared", "false", "none", "old"},
    {"D5_target_active_and_the_staged_key_lost", Record::Complete, Keys::RootOld, status_at(2), false, {}, {}, {},
     "rotation_not_ready", 1, "cleared", "false", "none", "old"},
    {"D6_target_active_one_epoch_below_sends_the_revocation_again_and_registers_at_its_epoch", Record::Complete,
     Keys::RootOldStagedNew, status_at(2), false, kRequested, {}, {}, "cycle with new", 2, "kept", "true", "none",
     "new", "", true, true, true},
    {"D6_two_transient_refusals_keep_the_record", Record::Complete, Keys::RootOldStagedNew, status_at(2), false, {},
     {{503, "unavailable"}, {503, "unavailable"}}, {}, "service_unavailable", 1, "kept", "false", "new", "old"},
    {"D6_a_definitive_refusal_clears_the_record", Record::Complete, Keys::RootOldStagedNew, status_at(2), false, {},
     {{409, "sync_rotation_pending"}}, {}, "server_conflict", 1, "cleared", "false", "none", "old"},
    {"D7_target_active_and_the_epoch_moved_on", Record::Complete, Keys::RootOldStagedNew, status_at(5), false, {}, {},
     {}, "rotation_not_ready", 1, "cleared", "false", "none", "old"},
    {"E1_an_incomplete_record_of_a_rotation_owned_elsewhere_is_cleared", Record::NoEpoch, Keys::RootOldStagedNew,
     status_at(kRequested, true, false), {}, {}, {}, {}, "cycle with old", 1, "cleared", "false", "none", "old"},
    {"E2_an_incomplete_record_with_an_active_target_is_cleared", Record::NoEpoch, Keys::RootOldStagedNew,
     status_at(2), false, {}, {}, {}, "cycle with old", 1, "cleared", "false", "none", "old"},
    {"E3_an_incomplete_record_of_an_owned_rotation_is_completed", Record::NoEpoch, Keys::RootOldStagedNew,
     status_at(kRequested, true, true), {}, kRequested, {}, {}, "cycle with new", 1, "completed", "true", "none",
     "new"},
    {"E3_a_short_commitment_with_a_revoked_target_adopts_and_clears", Record::ShortCommitment,
     Keys::RootOldStagedNew, status_at(kRequested), true, kRequested, {}, {}, "cycle with new", 1, "cleared", "true",
     "none", "new"},
    {"E3_below_epoch_two_is_recovery_required", Record::NoEpoch, Keys::RootOldStagedNew, status_at(1, true, true), {},
     {}, {}, {}, "recovery_required", 1, "cleared", "false", "none", "old"},
};

// Each row runs through the same path: `seed` writes the local state, `script` or `seed_service`
// prepares the service, the session runs once, and `record_after` and `which` turn what is left
// into the words used in the table.
class SyncSessionTable : public SyncEngineTest, public ::testing::WithParamInterface<SessionCase> {
 protected:
  void seed(const SessionCase& c) {
    switch (c.keys) {
      case Keys::None: break;
      case Keys::RootOld: put_key(key_store::kRootKeyService, kOld); break;
      case Keys::RootOldStagedNew:
        put_key(key_store::kRootKeyService, kOld);
        put_key(key_store::kStagedRootKeyService, kNew);
        break;
      case Keys::RootNew: put_key(key_store::kRootKeyService, kNew); break;
      case Keys::StagedNew: put_key(key_store::kStagedRootKeyService, kNew); break;
    }
    // Returning before any entry is written is what lets rows without a record expect "none" and
    // "absent" afterwards.
    if (c.record == Record::None) return;
    set_state("rotation_target", kTargetDevice);
    // The plus sign is a marker. The session has to read "+3" as epoch 3, and since it would write
    // a plain "3" itself, the text left behind shows whether the record was untouched or
    // rewritten.
    set_state("rotation_request_epoch", c.record == Record::NoEpoch ? "" : "+3");
    const std::string commitment = commitment_of(kNew, kRequested);
    set_state("rotation_key_commitment", c.record == Record::ShortCommitment ? commitment.substr(1) : commitment);
    // Seeded so that clearing can be seen: `record_after` reports "cleared" only when this entry
    // has been emptied along with the other three.
    set_state("rotation_prepared_epoch", "3");
    set_state("recovery_code_ack_pending", "false");
  }

  // The realm at `c.status`' epoch under the old key, this device registered there, the target active.
  void seed_service(const SessionCase& c, const engine::SyncContext& context) {
    // The realm gets its epoch and the old key's commitment first, because the registration that
    // follows names the same epoch and key. The row must have a status, which is dereferenced
    // here.
    sync_.set_key_epoch(kServiceAccount, c.status->key_epoch, commitment_of(kOld, c.status->key_epoch));
    ASSERT_TRUE(engine::register_device(context.client, kOld, c.status->key_epoch));
    sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});
  }

  // Replies on one route are queued in order, so the sequence below matters: the first status
  // before the refetched one, and refusals before the reply that accepts.
  void script(const SessionCase& c, const std::string& device_id) {
    if (c.status) sync_.script("GET", "/status", status_reply(*c.status));
    else sync_.script("GET", "/status", json_reply(403, R"({"error":")" + std::string(c.status_refusal) + R"("})"));
    if (c.refetched) sync_.script("GET", "/status", status_reply(*c.refetched));
    if (c.target_revoked) {
      DeviceListResponse list{1, {device_summary(device_id, true), device_summary(kTargetDevice, false,
                                                                                   *c.target_revoked)}};
      sync_.script("GET", "/devices", json_reply(200, json::to_text(list)));
    }
    // The refusals carry no route of their own, so the first one's error code decides.
    // "sync_recovery_code_mismatch" answers a registration, POST /devices; another code, such as
    // "unavailable", answers the revocation, DELETE on the target's path. The emptiness test must
    // come before the index.
    const std::string route = c.revokes || (!c.registrations_or_revocations.empty() &&
                                            c.registrations_or_revocations[0].error != "sync_recovery_code_mismatch")
                                  ? "/devices/" + std::string(kTargetDevice)
                                  : "/devices";
    // Two 503 replies in one row cover a retry: the session is refused twice and then reports
    // "service_unavailable" with the record and the staged key still in place.
    for (const Reply& r : c.registrations_or_revocations) {
      sync_.script(route == "/devices" ? "POST" : "DELETE", route,
                   json_reply(r.status, R"({"error":")" + r.error + R"(","message":")" + r.error + R"("})"));
    }
    if (c.revokes) {
      const DeviceRevocationResponse revoked{1, kTargetDevice, clock_.now(), kRequested, true};
      sync_.script("DELETE", route, json_reply(200, json::to_text(revoked)));
    }
    // An empty page with its acknowledgement is enough, as these rows check that the pull takes
    // place before adoption and not what it brings.
    if (c.pulls_under_old_key) {
      sync_.script("POST", "/pull", json_reply(200, json::to_text(PullResponse{1, {}, 0, false})));
      sync_.script("POST", "/ack", json_reply(200, json::to_text(SyncAckResponse{1, 0})));
    }
    if (c.registers_at) {
      sync_.script("POST", "/devices", json_reply(200, json::to_text(registration_of(device_id, *c.registers_at))));
    }
  }

  // Sums up the four record entries in one word. A combination that fits none of the words comes
  // back as its raw values, so a failed expectation prints what was really stored.
  std::string record_after() {
    const auto target = state_of("rotation_target").value_or("");
    const auto epoch = state_of("rotation_request_epoch").value_or("");
    const auto commitment = state_of("rotation_key_commitment").value_or("");
    if (!state_of("rotation_target")) return "none";
    // Comparing the optional with "" demands an entry that exists and is empty; a missing prepared
    // epoch does not count as cleared.
    if (target.empty() && epoch.empty() && commitment.empty() && state_of("rotation_prepared_epoch") == "") {
      return "cleared";
    }
    const std::string expected = commitment_of(kNew, kRequested);
    // "+3" is the seeded text, so the session did not rewrite the epoch. The commitment is matched
    // by length here and by its exact text for "completed".
    if (target == kTargetDevice && epoch == "+3" && commitment.size() >= 63) return "kept";
    if (target == kTargetDevice && epoch == "3" && commitment == expected) return "completed";
    return "target=" + target + " epoch=" + epoch + " commitment=" + commitment;
  }

  // Names the key in a keyring item by its commitment. All sides use the same epoch, `kRequested`,
  // since commitments can be compared only when made for one epoch.
  std::string which(std::string_view service) {
    const std::string c = key_in(service, kRequested);
    return c == "none" ? "none" : c == commitment_of(kNew, kRequested) ? "new" : c == commitment_of(kOld, kRequested) ? "old" : "other";
  }
};

TEST_P(SyncSessionTable, LeavesTheRecordKeysAndOutcomeOfItsBranch) {
  const SessionCase& c = GetParam();
  // The context is opened first because the scripted device list and registration reply must carry
  // its device id.
  auto context = open_context();
  seed(c);
  if (c.service_rules) {
    seed_service(c, context);
  } else {
    script(c, context.device_id);
  }

  std::string cycle_key;
  // Stands in for the real push and pull, and records which key the session chose. The commitments
  // are made at the epoch of the status handed in, so the comparison holds in rows at epoch 2 as
  // well as 3.
  const engine::SyncCycle cycle = [&](engine::SyncContext&, const SyncStatusResponse& status, const RootKey& key,
                                      bool audio) -> engine::EngineResult<SyncSummary> {
    EXPECT_TRUE(audio);
    const std::string used = commitment_of(key, status.key_epoch);
    cycle_key = used == commitment_of(kNew, status.key_epoch) ? "new" : used == commitment_of(kOld, status.key_epoch) ? "old" : "other";
    // The 4 is a mark: finding it in the session's result shows that the cycle's own summary was
    // passed on.
    return SyncSummary{.pushed = 4, .completed_at = clock_.now()};
  };
  auto summary = engine::run_sync_session(context, true, cycle);
  // `cycle_key` stays empty if the cycle never ran, so a session that succeeded without it gives
  // "cycle with " and matches no row.
  EXPECT_EQ(summary ? "cycle with " + cycle_key : std::string(summary.error().code()), c.outcome);
  if (summary) {
    EXPECT_EQ(summary->pushed, 4u);
  }
  EXPECT_EQ(requests_to("GET", "/status"), c.status_calls);
  EXPECT_EQ(requests_to("POST", "/pull"), c.pulls_under_old_key ? 1u : 0u);
  EXPECT_EQ(record_after(), c.record_after);
  EXPECT_EQ(state_of("recovery_code_ack_pending").value_or("absent"), c.ack_after);
  EXPECT_EQ(which(key_store::kStagedRootKeyService), c.staged_after);
  EXPECT_EQ(which(key_store::kRootKeyService), c.root_after);
  if (c.registers_at) {
    auto sent = json::from_text<DeviceRegistrationRequest>(
        [&] {
          std::string last;  // the session's, after any the service was seeded with
          for (const auto& r : sync_.requests()) {
            if (r.method == "POST" && r.path == "/api/v1/sync/devices") last = r.body;
          }
          return last;
        }());
    // If no registration was sent, the text is empty and does not parse, so the test stops here.
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->key_epoch, *c.registers_at);
    EXPECT_EQ(sent->key_commitment, commitment_of(kNew, *c.registers_at));
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Branches, SyncSessionTable, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

using SyncSessionTest = SyncEngineTest;

TEST_F(SyncSessionTest, StatusRefusalsComeBeforeTheKeyIsChosen) {
  struct Case {
    const char* name;
    SyncStatusResponse status;
    const char* expected;
  };
  auto recovery = status_at(2);
  recovery.device_requires_recovery = true;
  const Case cases[] = {
      {"unavailable", unavailable_status(2), "service_unavailable"},
      {"revoked", revoked_status(2), "device_revoked"},
      {"needs recovery", recovery, "recovery_required"},
  };
  auto context = open_context();
  put_key(key_store::kRootKeyService, kOld);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.script("GET", "/status", status_reply(c.status));
    bool ran = false;
    // The generic parameter pack accepts whatever the session passes, as this cycle exists just to
    // show that it was not called.
    auto summary = engine::run_sync_session(context, false, [&](auto&&...) -> engine::EngineResult<SyncSummary> {
      ran = true;
      return SyncSummary{};
    });
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().code(), c.expected);
    EXPECT_FALSE(ran);
  }
  // The outer dereference opens the load result and the comparison looks at the optional inside,
  // so this checks that a root key is still there after the three refusals, not which one.
  EXPECT_EQ(*key_store::load_root_key(keyring(), kOwner, key_store::kRootKeyService) != std::nullopt, true);
}

// The revoking device adopted the new key while the rotation was pending, but its run ended before the outbox
// was empty (so nothing was finalized): the next session registers with the adopted key at the new epoch and
// runs the cycle, through the service's own checks.
TEST_F(SyncSessionTest, ARotationStoppedAfterAdoptionContinuesWithTheAdoptedKey) {
  auto context = open_context();
  ASSERT_TRUE(engine::register_device(context.client, kOld, 1));  // creates the realm at epoch 1
  // The target has to exist in the account before it can be revoked.
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});
  const std::string commitment = commitment_of(kNew, 2);
  ASSERT_TRUE(api::revoke_device(context.client, kTargetDevice, {1, context.device_id, 2, commitment}));
  // Guards the starting point: without a pending rotation the session would take another branch
  // and the expectations below would prove nothing about continuing one.
  ASSERT_TRUE(sync_.rotation_pending(kServiceAccount));
  put_key(key_store::kRootKeyService, kNew);  // adopted; the staged item is gone
  set_state("rotation_target", kTargetDevice);
  set_state("rotation_request_epoch", "2");
  set_state("rotation_key_commitment", commitment);
  set_state("recovery_code_ack_pending", "true");

  // Counted rather than flagged, so that a second run of the cycle would fail too.
  int cycles = 0;
  auto summary = engine::run_sync_session(context, false, [&](engine::SyncContext&, const SyncStatusResponse& status,
                                                              const RootKey& key, bool) -> engine::EngineResult<SyncSummary> {
    ++cycles;
    EXPECT_EQ(status.key_epoch, 2u);
    EXPECT_TRUE(status.rotation_owned_by_device);
    EXPECT_EQ(commitment_of(key, 2), commitment);
    return SyncSummary{};
  });
  ASSERT_TRUE(summary) << summary.error().code();
  EXPECT_EQ(cycles, 1);
  // The setup registered this device at epoch 1 with the old key, so finding 2 shows that the
  // session registered it again.
  EXPECT_EQ(sync_.device(kServiceAccount, context.device_id)->key_epoch, 2u);
  // The stub cycle finalizes nothing, so the record and the pending acknowledgement must both
  // outlive the session for a later run to finish the rotation.
  EXPECT_EQ(state_of("rotation_target"), kTargetDevice);
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
}

}  // namespace
}  // namespace orlix::sync::testing
