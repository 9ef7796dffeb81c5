// Revoking another device over the fake sync service: this device holds the realm's key at epoch 1 and the
// account has a second device to revoke. The inner sync run is a stand-in that answers a summary (or an
// error) per call, so the rules around it show: when the account counts as in step, what is written before
// the service hears of the rotation, which refusals undo it, and what the reply carries.
#include <gtest/gtest.h>

#include <deque>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/sync/recovery_code.h"
#include "sync/engine/device_revocation_rotation.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

// Calls engine::revoke_device_and_rotate_key with a scripted service, a replaceable session check
// and a queued inner run, then reads back what the rotation left behind. The constructor enrols
// this device and adds the target, and revoke() passes the fixture's context and run_ to the
// engine. A test steers the outcome beforehand, by queueing summaries in runs_, scripting replies
// or passing its own check in place of this one, which always succeeds. Afterwards
// rotation_left(), the acknowledgement mark and the count of DELETE requests show how far the
// rotation got.
const engine::SessionCheck kCurrent = [] { return engine::EngineResult<void>{}; };
const RootKey kRealmKey = key_filled(1);

class DeviceRevocationRotationTest : public SyncEngineTest {
 protected:
  DeviceRevocationRotationTest() {
    // The context needs the base fixture's database and keyring, so it is held in an optional and
    // filled once the base class has been constructed.
    context_.emplace(open_context());
    EXPECT_TRUE(engine::register_device(context_->client, kRealmKey, 1));
    put_key(key_store::kRootKeyService, kRealmKey);
    set_state("enabled", "true");
    set_state("key_configured", "true");
    // The second device is placed directly in the fake service, so it needs no client or identity
    // of its own.
    sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});
  }

  engine::EngineResult<RevokeDeviceReply> revoke(std::string_view id = kTargetDevice,
                                                 const engine::SessionCheck& check = kCurrent) {
    // run_ is read at the time of the call, so a test may replace it before calling revoke().
    return engine::revoke_device_and_rotate_key(*context_, id, check, run_);
  }
  static std::string outcome(const engine::EngineResult<RevokeDeviceReply>& reply) {
    return reply ? "ok" : std::string(reply.error().code());
  }

  // The rotation record and the staged key as one line: "none", "complete" or "partial", then the staged key.
  std::string rotation_left() {
    const auto target = state_of("rotation_target").value_or("");
    const auto epoch = state_of("rotation_request_epoch").value_or("");
    const auto commitment = state_of("rotation_key_commitment").value_or("");
    // "complete" needs all three fields: the target, epoch 2 (one above the realm's 1) and a
    // commitment of 64 characters. Any other mixture reads "partial", so a half-written record
    // shows up.
    std::string record = target.empty() && epoch.empty() && commitment.empty() ? "none"
                         : target == kTargetDevice && epoch == "2" && commitment.size() == 64 ? "complete"
                                                                                                : "partial";
    auto staged = key_store::load_root_key(keyring(), kOwner, key_store::kStagedRootKeyService);
    // "staged" means that the staged key yields the recorded commitment at epoch 2, so a key that
    // does not belong to the record reads as "not staged".
    return record + (staged && *staged && commitment_of(**staged, 2) == commitment ? " staged" : " not staged");
  }

  std::optional<engine::SyncContext> context_;
  std::deque<engine::EngineResult<SyncSummary>> runs_;  // answered in order; then an empty summary
  int run_calls_ = 0;
  engine::InnerSyncRun run_ = [this](engine::SyncContext&) -> engine::EngineResult<SyncSummary> {
    ++run_calls_;
    // With nothing queued, the run answers an empty summary, which has nothing pending and lets
    // the revocation go ahead.
    if (runs_.empty()) return SyncSummary{};
    auto next = std::move(runs_.front());
    runs_.pop_front();
    return next;
  };
};

TEST_F(DeviceRevocationRotationTest, RevokingRotatesTheKeyAndRegistersThisDeviceUnderIt) {
  auto reply = revoke();
  ASSERT_TRUE(reply) << reply.error().code();

  auto code = RecoveryCode::parse(reply->recovery_code);
  ASSERT_TRUE(code);
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 2u);
  // The inner run here uploads nothing and finalizes nothing, so the service still reports the
  // rotation as pending at the end.
  EXPECT_TRUE(sync_.rotation_pending(kServiceAccount));
  EXPECT_TRUE(sync_.device(kServiceAccount, kTargetDevice)->revoked_at);
  // A device without an epoch reads as 0 and fails the comparison, so no separate check is needed.
  EXPECT_EQ(sync_.device(kServiceAccount, context_->device_id)->key_epoch.value_or(0), 2u);
  EXPECT_TRUE(reply->rotation_pending);
  ASSERT_TRUE(reply->sync);
  EXPECT_FALSE(reply->sync_error_code);
  // One run brings the account into step before the revocation, and the other follows it under the
  // new key.
  EXPECT_EQ(run_calls_, 2);
  EXPECT_EQ(rotation_left(), "complete staged");
  // The user has to write down the code of the new key, so its commitment is compared with the
  // recorded one. A code for the old key would not match.
  EXPECT_EQ(state_of("rotation_key_commitment"), commitment_of(*code, 2)) << "the code is the rotation key's";
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
  ASSERT_EQ(reply->devices.size(), 2u);
  for (const auto& device : reply->devices) {
    EXPECT_EQ(device.revoked_at.has_value(), device.device_id == kTargetDevice) << device.device_id;
  }
  // Neither the new code nor the old one may have appeared in anything the service was sent.
  EXPECT_TRUE(sync_.plaintexts_never_seen({reply->recovery_code, kRealmKey.recovery_code()}));
}

// What stands in the way of a revocation, or how the service answers it.
enum class Arrangement {
  OwnId, RecordPresent, PendingAfterRun, OpenConflict, LastEpoch, PendingAtService, OneTransient, TwoTransients,
  ConflictRefusal,
};

// One row of the table: the obstacle, the expected outcome, and the traces it leaves in the
// requests and the local state.
struct RefusalCase {
  const char* name;
  Arrangement arrangement;
  const char* expected;
  std::size_t revocations;  // DELETE requests that reached the service
  const char* rotation_after;
  const char* ack_after;  // "absent" when missing
};

// Rows with no DELETE were stopped before the record was written, so their acknowledgement mark is
// "absent". The conflict refusal comes later: its record is written and then undone, which leaves
// "false". Two transient refusals end in an error but keep both the record and the staged key.
const RefusalCase kRefusals[] = {
    {"its_own_id", Arrangement::OwnId, "cannot_revoke_current_device", 0, "none not staged", "absent"},
    {"a_rotation_already_recorded", Arrangement::RecordPresent, "rotation_not_ready", 0, "partial not staged",
     "absent"},
    {"changes_still_pending_after_the_run", Arrangement::PendingAfterRun, "rotation_not_ready", 0, "none not staged",
     "absent"},
    {"an_open_conflict", Arrangement::OpenConflict, "rotation_not_ready", 0, "none not staged", "absent"},
    {"the_last_epoch", Arrangement::LastEpoch, "rotation_not_ready", 0, "none not staged", "absent"},
    {"a_rotation_pending_at_the_service", Arrangement::PendingAtService, "rotation_not_ready", 0, "none not staged",
     "absent"},
    {"one_transient_refusal_is_retried", Arrangement::OneTransient, "ok", 2, "complete staged", "true"},
    {"two_transient_refusals_keep_the_rotation", Arrangement::TwoTransients, "service_unavailable", 2,
     "complete staged", "false"},
    {"a_conflict_refusal_undoes_the_rotation", Arrangement::ConflictRefusal, "server_conflict", 1, "none not staged",
     "false"},
};

class RevocationRefusals : public DeviceRevocationRotationTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void refuse_revocation(int status, const char* error) {
    // Each call queues one reply for the target's path, so calling it twice refuses two attempts
    // in a row.
    sync_.script("DELETE", std::string("/devices/") + kTargetDevice,
                 json_reply(status, std::string(R"({"error":")") + error + R"("})"));
  }
  void arrange(Arrangement arrangement) {
    auto pending = healthy_status(1);
    pending.rotation_pending = true;
    SyncSummary unfinished;
    unfinished.pending = 1;
    switch (arrangement) {
      // Nothing needs arranging, because the test itself passes this device's own id.
      case Arrangement::OwnId: break;
      // Only the target field is set, which is why this case expects "partial" afterwards: the
      // refused call must leave the existing record alone.
      case Arrangement::RecordPresent: set_state("rotation_target", kTargetDevice); break;
      // The first run answers with one change still pending, so the account is not in step.
      case Arrangement::PendingAfterRun: runs_.push_back(unfinished); break;
      case Arrangement::OpenConflict: {
        auto conn = db().acquire();
        ASSERT_TRUE(db::execute_bound(**conn,
                                      "INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, "
                                      "remote_revision, local_document_json, remote_document_json, status, "
                                      "created_at) VALUES (?, 'obj', 'note', 1, 2, '{}', '{}', 'open', "
                                      "'2026-01-01T00:00:00Z')",
                                      {db::SqlValue(std::string(kOwner))}));
        break;
      }
      // 4294967295 is the largest 32-bit unsigned value, so there is no next epoch to rotate to.
      case Arrangement::LastEpoch: sync_.script("GET", "/status", status_reply(healthy_status(4294967295u))); break;
      case Arrangement::PendingAtService: sync_.script("GET", "/status", status_reply(pending)); break;
      // Only the first attempt is refused; the retry gets the fake's own answer, which makes two
      // requests and a success.
      case Arrangement::OneTransient: refuse_revocation(503, "sync_unavailable"); break;
      case Arrangement::TwoTransients:
        // Both attempts are refused, and the expected count of 2 shows that no third one follows.
        refuse_revocation(503, "sync_unavailable");
        refuse_revocation(503, "sync_unavailable");
        break;
      case Arrangement::ConflictRefusal: refuse_revocation(409, "sync_conflict"); break;
    }
  }
};

TEST_P(RevocationRefusals, LeaveTheRotationAsTheirRuleSays) {
  const RefusalCase& c = GetParam();
  arrange(c.arrangement);
  // The conditional needs one common type, so both ids are turned into views; the context owns the
  // text and outlives the call.
  const auto reply = revoke(c.arrangement == Arrangement::OwnId ? std::string_view(context_->device_id)
                                                                 : std::string_view(kTargetDevice));
  EXPECT_EQ(outcome(reply), c.expected);
  EXPECT_EQ(requests_to("DELETE", std::string("/devices/") + kTargetDevice), c.revocations);
  EXPECT_EQ(rotation_left(), c.rotation_after);
  EXPECT_EQ(state_of("recovery_code_ack_pending").value_or("absent"), c.ack_after);
  // Whatever the outcome, the root key must still be the one of epoch 1, since the new key is only
  // staged at this point.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), commitment_of(kRealmKey, 1)) << "the root key is untouched";
}

// gtest allows only letters, digits and underscores in these names, so the table uses underscores
// where the other tables have spaces.
INSTANTIATE_TEST_SUITE_P(Revoke, RevocationRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceRevocationRotationTest, AFailingRunAfterTheRevocationIsReportedInTheReply) {
  // The queue is answered in order: the run before the revocation succeeds and the one after it
  // fails.
  runs_.push_back(SyncSummary{});
  runs_.push_back(SyncEngineError(SyncApiError(SyncApiError::Kind::Network)));
  auto reply = revoke();
  // The device is already revoked by then, so the call must still succeed; an error would keep the
  // new recovery code from the user.
  ASSERT_TRUE(reply) << reply.error().code();
  EXPECT_FALSE(reply->sync);
  EXPECT_EQ(reply->sync_error_code, "offline");
  EXPECT_EQ(rotation_left(), "complete staged");
}

TEST_F(DeviceRevocationRotationTest, AFailingFinalListingShowsTheRevocationsTime) {
  // Step 5's listing and the status calls are the fake's; the second listing is refused.
  sync_.script("GET", "/devices", json_reply(200, json::to_text(DeviceListResponse{
                                                     1, {device_summary(context_->device_id, true),
                                                         device_summary(kTargetDevice, false)}})));
  // Scripted replies are used in order, so the first listing shows both devices as active and the
  // second one fails.
  sync_.script("GET", "/devices", json_reply(503, R"({"error":"sync_unavailable"})"));
  auto reply = revoke();
  ASSERT_TRUE(reply) << reply.error().code();
  const auto revoked = sync_.device(kServiceAccount, kTargetDevice)->revoked_at;
  ASSERT_TRUE(revoked);
  ASSERT_EQ(reply->devices.size(), 2u);
  EXPECT_EQ(reply->devices[1].device_id, kTargetDevice);
  // The reply falls back on the first listing, where the target was not yet revoked, so the time
  // has to be filled in from the revocation itself.
  EXPECT_EQ(reply->devices[1].revoked_at, revoked);
  EXPECT_FALSE(reply->devices[0].revoked_at);
}

TEST_F(DeviceRevocationRotationTest, AFinishedRotationClearsTheRecordAndKeepsTheCodeUnsaved) {
  // The run under the new key finalized: the service no longer reports the rotation as pending.
  int statuses = 0;
  run_ = [&](engine::SyncContext&) -> engine::EngineResult<SyncSummary> {
    // The finished status is scripted during the second run and not up front, where an earlier
    // status call would have used it up.
    if (++statuses == 2) {
      auto finished = healthy_status(2);
      sync_.script("GET", "/status", status_reply(finished));
    }
    return SyncSummary{};
  };
  auto reply = revoke();
  ASSERT_TRUE(reply) << reply.error().code();
  EXPECT_FALSE(reply->rotation_pending);
  EXPECT_EQ(rotation_left(), "none not staged");
  // Finishing the rotation clears its record but not this mark, as the user has still not
  // confirmed saving the code.
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
}

TEST_F(DeviceRevocationRotationTest, ASessionChangeAfterTheRecordIsWrittenDiscardsIt) {
  int checks = 0;
  const engine::SessionCheck third_fails = [&]() -> engine::EngineResult<void> {
    // The third check falls between writing the record and sending the revocation. A check added
    // earlier in the engine would move this failure to another step.
    if (++checks == 3) return SyncEngineError(SyncEngineError::Kind::AccountChanged);
    return {};
  };
  EXPECT_EQ(outcome(revoke(kTargetDevice, third_fails)), "account_changed");
  EXPECT_EQ(rotation_left(), "none not staged");
  // "false" and not a missing value shows that the record had been written before it was
  // discarded.
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "false");
  // The session changed before the service was told, so no revocation may have gone out.
  EXPECT_EQ(requests_to("DELETE", std::string("/devices/") + kTargetDevice), 0u);
}

}  // namespace
}  // namespace orlix::sync::testing
