// The sync overview of the signed-in account against the fake sync service, and the device list's guards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/json/convert.h"
#include "orlix/net/http_message.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/sync_overview.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

// Compares the overview record of an account with what is stored on the device and what the fake
// service answers to a status request. Local flags, counts and runtime come from the device, while
// fields such as available and latest_cursor stay null until the service has answered. The tests
// change one side at a time with set_state, a scripted reply or the fake's realm and devices, then
// call overview() again. The last test turns to the device list, which needs the account's lock
// and the current session generation. The record below is compared as text, so the order of its
// fields counts.
constexpr std::string_view kSignedOutRecord =
    R"({"authGeneration":0,"authenticated":false,"enabled":false,"keyConfigured":false,"bootstrapPending":false,)"
    R"("recoveryRequired":false,"deviceRecoveryPending":false,"recoveryCodeAckRequired":false,"available":null,)"
    R"("deviceRegistered":null,"deviceRevoked":null,"deviceId":null,"latestCursor":null,"ackCursor":null,)"
    R"("pending":0,"conflicts":0,"audioEnabled":false,"audioStorage":null,)"
    R"("runtime":{"phase":"idle","lastErrorCode":null,"lastStartedAt":null,"lastCompletedAt":null},)"
    R"("remoteErrorCode":null})";

class SyncOverviewTest : public SyncEngineTest {
 protected:
  SyncOverview overview() { return engine::sync_overview(state()); }
  // Returns the first status request in the fake's log, with its query if it had one. Requests
  // pile up over a test, so after a second overview this would still show the first.
  std::string status_target() const {
    for (const auto& r : sync_.requests()) {
      if (r.path == "/api/v1/sync/status") return r.target;
    }
    return "<none>";
  }
};

TEST_F(SyncOverviewTest, SignedOutGivesTheNeutralRecordWithoutAskingTheService) {
  // This application never signed in, so its generation is 0, unlike the fixture's own
  // application, which is at 1.
  orlix::testing::TestApp signed_out;
  EXPECT_EQ(json::to_text(engine::sync_overview(*signed_out.handle.state)), kSignedOutRecord);

  clock_.advance(std::chrono::hours(24 * 30));  // the session's token has expired: no access token
  std::string without_token(kSignedOutRecord);
  // The searched text, quotes and colon included, is 18 characters long, so exactly the field and
  // its value 0 are replaced. An expired session still counts as generation 1, and the rest of the
  // record must match the signed-out one.
  without_token.replace(without_token.find("\"authGeneration\":0"), 18, "\"authGeneration\":1");
  EXPECT_EQ(json::to_text(overview()), without_token);
  EXPECT_EQ(requests_to("GET", "/status"), 0u);
}

TEST_F(SyncOverviewTest, AsksTheStatusUnsignedAndForTheStoredDeviceOnlyWhenItIsAUuid) {
  set_state("device_id", "not-a-uuid");
  SyncOverview shown = overview();
  EXPECT_TRUE(shown.authenticated);
  // The overview shows no id for an entry that is not a UUID, whereas ensure_device_id would make
  // a new one. The request then carries no device in its target.
  EXPECT_EQ(shown.device_id, std::nullopt);
  EXPECT_EQ(status_target(), "/api/v1/sync/status");

  const std::string device = "01953f10-2c4d-7e88-a1b2-c3d4e5f6dddd";
  set_state("device_id", device);
  // The service must know this id for device_registered to become true; the reply thus shows that
  // the stored id was sent.
  sync_.add_device(kServiceAccount, {.device_id = device, .ack_cursor = 0});
  sync_.set_key_epoch(kServiceAccount, 1);
  // The realm exists from epoch 1 on, so without a configured key the overview would ask for
  // recovery.
  set_state("key_configured", "true");
  set_state("enabled", "true");
  shown = overview();
  EXPECT_EQ(shown.device_id, device);
  EXPECT_EQ(shown.device_registered, true);
  EXPECT_EQ(shown.available, true);
  EXPECT_EQ(shown.latest_cursor, 0);
  EXPECT_FALSE(shown.recovery_required);
  EXPECT_EQ(shown.remote_error_code, std::nullopt);
  EXPECT_EQ(shown.audio_storage, std::nullopt);
  // The log covers both overviews, the one without a device id and the one with it; neither
  // request may carry a device signature.
  for (const auto& r : sync_.requests()) {
    EXPECT_FALSE(net::find_header(r.headers, "x-orlix-device-signature").has_value()) << r.target;
  }
}

TEST_F(SyncOverviewTest, FlagsDecideTheNeedForRecovery) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> states;
    bool realm;
    bool bootstrap_pending;
    bool recovery_required;
    std::optional<std::string> error;
  };
  // Recovery is needed for a flag set that cannot be read or is inconsistent, for the registering
  // phase, and for an existing realm when neither a key nor a pending acknowledgement is stored.
  // The first two also report "database" as the error, although the service itself answered.
  // Bootstrap without a key still shows bootstrap_pending, since its flags could be read; the
  // unknown phase does not.
  const Case kCases[] = {
      {"consistent", {{"enabled", "true"}, {"key_configured", "true"}}, true, false, false, std::nullopt},
      {"bootstrap without key", {{"recovery_phase", "bootstrap"}}, false, true, true, "database"},
      {"unknown phase", {{"recovery_phase", "Bootstrap"}, {"enabled", "true"}}, false, false, true, "database"},
      {"registering", {{"recovery_phase", "registering"}}, false, false, true, std::nullopt},
      {"realm without key or acknowledgement", {}, true, false, true, std::nullopt},
      {"realm with acknowledgement pending", {{"recovery_code_ack_pending", "true"}}, true, false, false,
       std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    {
      auto conn = db().acquire();
      ASSERT_TRUE(db::LocalSyncRepository().clear_account_scope(**conn, kOwner));
    }
    for (const auto& [key, value] : c.states) set_state(key, value);
    // The fake keeps its epoch between cases, so it is set each time; 0 means that no realm
    // exists.
    sync_.set_key_epoch(kServiceAccount, c.realm ? 1 : 0);
    const SyncOverview shown = overview();
    EXPECT_EQ(shown.bootstrap_pending, c.bootstrap_pending);
    EXPECT_EQ(shown.recovery_required, c.recovery_required);
    EXPECT_EQ(shown.remote_error_code, c.error);
    EXPECT_EQ(shown.available, true);  // the service answered in every case
    // "enabled" is stored as true in this case, but one unreadable entry fails the whole load, so
    // the overview shows false.
    if (std::string_view(c.name) == "unknown phase") { EXPECT_FALSE(shown.enabled); }
  }
}

TEST_F(SyncOverviewTest, AFailedStatusShowsNullServiceFieldsAndItsCode) {
  set_state("enabled", "true");
  sync_.script("GET", "/status", json_reply(503, R"({"error":"unavailable"})"));
  const SyncOverview shown = overview();
  EXPECT_EQ(shown.available, std::nullopt);
  EXPECT_EQ(shown.device_registered, std::nullopt);
  EXPECT_EQ(shown.device_revoked, std::nullopt);
  EXPECT_EQ(shown.latest_cursor, std::nullopt);
  EXPECT_EQ(shown.ack_cursor, std::nullopt);
  EXPECT_EQ(shown.remote_error_code, "service_unavailable");
  // The local flag is still shown when the service fails. No key is stored either, but without a
  // status the overview cannot tell that a realm exists, so it does not ask for recovery.
  EXPECT_TRUE(shown.enabled);
  EXPECT_FALSE(shown.recovery_required);
}

TEST_F(SyncOverviewTest, CountsAndTheRuntimeOfThisAccountOnly) {
  {
    auto conn = db().acquire();
    // One outbox row under kOwner is what makes pending 1 below.
    ASSERT_TRUE(db::execute_bound(**conn,
                                  "INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, "
                                  "created_at, updated_at) VALUES (?, 'o', 'note', 1, 'x', 'x', 'x')",
                                  {db::SqlValue(std::string(kOwner))}));
  }
  set_state("audio_enabled", "true");
  {
    auto published = state().sync_runtime()->status().write();
    published->account_scope = "auth:https://clerk.example:user_2";
    // The generation equals that of the signed-in session, so the scope alone marks this status as
    // another account's. The overview must then show an idle runtime and not that account's error.
    published->session_generation = 1;
    published->status.phase = SyncPhase::Error;
    published->status.last_error_code = "offline";
  }
  SyncOverview shown = overview();
  EXPECT_EQ(shown.pending, 1u);
  EXPECT_EQ(shown.conflicts, 0u);
  EXPECT_TRUE(shown.audio_enabled);
  EXPECT_EQ(shown.runtime.phase, SyncPhase::Idle);
  EXPECT_EQ(shown.runtime.last_error_code, std::nullopt);

  // Nothing but the scope changes, and the same phase and error now appear. The write access ends
  // with this statement, before the overview reads the status.
  state().sync_runtime()->status().write()->account_scope = kOwner;
  shown = overview();
  EXPECT_EQ(shown.runtime.phase, SyncPhase::Error);
  EXPECT_EQ(shown.runtime.last_error_code, "offline");
}

TEST_F(SyncOverviewTest, TheDeviceListIsGuardedByTheLockAndTheSession) {
  {
    // The lock is held until the block ends. The generation passed inside is the right one, so
    // sync_busy can come from nothing but the lock.
    auto held = engine::acquire_account_sync_lock(state(), kOwner);
    ASSERT_TRUE(held);
    auto busy = engine::list_account_devices(state(), 1);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().code(), "sync_busy");
  }
  auto moved = engine::list_account_devices(state(), 2);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().code(), "account_changed");

  // Opening the context stores the device id and registering makes it known to the service. The
  // list can then hold one device and mark it as current.
  auto context = open_context();
  ASSERT_TRUE(engine::register_device(context.client, key_filled(7), 1));
  auto listed = engine::list_account_devices(state(), 1);
  ASSERT_TRUE(listed) << listed.error().code();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().device_id, context.device_id);
  EXPECT_TRUE(listed->front().is_current);
}

}  // namespace
}  // namespace orlix::sync::testing
