// The sync run over the fake sync service: when the background step runs an account (and takes no lock when it
// does not), the guarded run's refusals, the runtime status a run leaves, the bootstrap decision of the cycle,
// a bootstrap that fails or has not caught up, a key rotation prepared once per epoch and finalized, and the
// pull after a push, which skips the run's own changes.
#include "sync/engine/sync_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orlix/db/bound_query.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/key_store.h"
#include "sync/sync_endpoints.h"
#include "pull_fixture.h"

namespace orlix::sync::testing {
namespace {

// These tests drive run_locked_sync and background_sync_step for one signed-in account, steering
// them through rows of sync_local_state, stored keys, scripted service replies and the account
// lock. They judge a run by its summary or error code, by the state rows it leaves, by the
// requests the fake service received and by the published status. Two tables cover the decisions
// whether to run and whether to bootstrap. The other tests often make several runs in a row, where
// a later run depends on the cursor, keys and records the earlier one stored, so their steps can't
// be reordered.
class SyncRunTest : public PullTest {
 protected:
  // Every test starts with sync on and a root key present, so it only has to change the condition
  // it is about.
  SyncRunTest() {
    put_key(key_store::kRootKeyService, key());
    set_state("enabled", "true");
    set_state("key_configured", "true");
  }

  // Generation 1 is the one the signed-in session has; passing another makes the run refuse with
  // account_changed.
  engine::EngineResult<SyncSummary> run(std::optional<std::uint64_t> generation = 1) {
    return engine::run_locked_sync(state(), std::nullopt, generation, /*audio=*/false);
  }
  // "ran", "skipped" or the error's code.
  std::string background_step(std::optional<std::string> owner = std::nullopt,
                              std::optional<std::uint64_t> generation = std::nullopt) {
    auto stepped = engine::background_sync_step(state(), owner, generation);
    if (!stepped) return std::string(stepped.error().code());
    return *stepped ? "ran" : "skipped";
  }
  std::string code_of(const engine::EngineResult<SyncSummary>& summary) {
    return summary ? "ok" : std::string(summary.error().code());
  }

  // Local tasks of the account, to be pushed.
  void add_local_tasks(int count, std::string_view title = "Local task") {
    // The recursion adds rows while i < count, so 3 gives i = 1, 2, 3. The first row comes before
    // that test, so count has to be at least 1.
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(**conn,
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO tasks (user_id, owner_key, title, created_at) "
                                  "SELECT ?, ?, ?, '2023-11-01T00:00:00+00:00' FROM n",
                                  {db::SqlValue(std::int64_t{count}), db::SqlValue(state().user().id),
                                   db::SqlValue(std::string(kOwner)), db::SqlValue(std::string(title))}));
  }
  // Whole seconds of the test clock, the unit in which bootstrap_retry_at is stored.
  std::int64_t now_unix() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  }
  // Returns a copy, so a value taken before a run does not follow it; tests read again after each
  // run.
  app::PublishedSyncStatus published() const { return *state().sync_runtime()->status().read(); }
};

struct BackgroundCase {
  const char* name;
  const char* enabled;  // nullptr: absent
  const char* phase;
  // "+ahead" stores the same future time with a plus sign in front, and nullptr writes no row at
  // all.
  const char* retry_at;  // "ahead", "now", or the text stored
  const char* expected;
};

// "sync_busy" shows that the step went on to the guarded run, which found the lock the test holds.
const BackgroundCase kBackgroundCases[] = {
    {"sync_off", nullptr, nullptr, nullptr, "skipped"},
    {"enabled_in_capitals", "TRUE", nullptr, nullptr, "skipped"},
    {"enabled_with_a_blank", "true ", nullptr, nullptr, "skipped"},
    {"off_whatever_the_phase", "false", "Bootstrap", nullptr, "skipped"},
    {"no_phase", "true", nullptr, nullptr, "sync_busy"},
    {"empty_phase", "true", "", nullptr, "sync_busy"},
    {"registering", "true", "registering", nullptr, "sync_busy"},
    {"bootstrap_retry_ahead", "true", "bootstrap", "ahead", "skipped"},
    {"bootstrap_retry_now", "true", "bootstrap", "now", "sync_busy"},
    {"bootstrap_retry_missing", "true", "bootstrap", nullptr, "sync_busy"},
    {"bootstrap_retry_not_a_number", "true", "bootstrap", "soon", "sync_busy"},
    {"bootstrap_retry_overflowing", "true", "bootstrap", "99999999999999999999", "sync_busy"},
    {"bootstrap_retry_with_a_sign_ahead", "true", "bootstrap", "+ahead", "skipped"},
    {"a_phase_that_does_not_read", "true", "Bootstrap", nullptr, "database"},
};

class BackgroundStepTable : public SyncRunTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundStepTable, RunsOnlyAnEnabledAccountWhoseBootstrapIsDue) {
  const BackgroundCase& c = GetParam();
  if (c.enabled) {
    set_state("enabled", c.enabled);
  } else {
    // The constructor has already stored "true", so the absent case has to delete the row.
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(**conn, "DELETE FROM sync_local_state WHERE state_key = 'enabled'", {}));
  }
  if (c.phase) set_state("recovery_phase", c.phase);
  if (c.retry_at) {
    const std::string text = c.retry_at;
    // One second ahead is the nearest time that still holds the step back; a retry time equal to
    // now is already due. Text that is no number, or one too large for 64 bits, does not delay the
    // step either.
    const std::string ahead = std::to_string(now_unix() + 1);
    set_state("bootstrap_retry_at", text == "ahead"    ? ahead
                                    : text == "+ahead" ? "+" + ahead
                                    : text == "now"    ? std::to_string(now_unix())
                                                       : text);
  }
  // The lock has to be taken before the step and stays held to the end of the test, so no case can
  // go on to a real run.
  auto held = engine::acquire_account_sync_lock(state(), kOwner);
  ASSERT_TRUE(held);
  EXPECT_EQ(background_step(), c.expected);
  EXPECT_TRUE(sync_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundStepTable, ::testing::ValuesIn(kBackgroundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncRunTest, BothStepsCheckTheAccountBeforeAnythingElse) {
  // With the lock held, any answer other than sync_busy comes from a check made before the lock is
  // tried.
  auto held = engine::acquire_account_sync_lock(state(), kOwner);
  ASSERT_TRUE(held);
  EXPECT_EQ(background_step(std::string("auth:https://clerk.example:user_2")), "account_changed");
  EXPECT_EQ(background_step(std::nullopt, 2), "account_changed");
  // Owner and generation both match, so the step gets as far as the lock.
  EXPECT_EQ(background_step(std::string(kOwner), 1), "sync_busy");
  EXPECT_EQ(code_of(run(2)), "account_changed");
  EXPECT_EQ(code_of(run()), "sync_busy");
  // The guarded run reports a switched-off account as an error, where the background step just
  // skips it.
  set_state("enabled", "false");
  EXPECT_EQ(code_of(run()), "disabled");

  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  EXPECT_EQ(background_step(), "not_authenticated");
  EXPECT_EQ(code_of(run(std::nullopt)), "not_authenticated");
  EXPECT_TRUE(sync_.requests().empty());
  EXPECT_EQ(published().status.phase, SyncPhase::Idle) << "a refused run publishes nothing";
}

TEST_F(SyncRunTest, TheRuntimeStatusShowsHowTheLastRunEnded) {
  add_local_tasks(2);
  auto summary = run();
  ASSERT_TRUE(summary) << summary.error().code();
  EXPECT_EQ(summary->pushed, 2u);
  EXPECT_EQ(summary->pending, 0u);
  auto status = published();
  EXPECT_EQ(status.account_scope, kOwner);
  EXPECT_EQ(status.session_generation, 1u);
  EXPECT_EQ(status.status.phase, SyncPhase::Idle);
  EXPECT_EQ(status.status.last_completed_at, summary->completed_at);
  EXPECT_EQ(status.status.last_started_at, clock_.now());

  // The second run fails at its status request, so everything the first run published about its
  // success can be checked for survival.
  sync_.script("GET", "/status", json_reply(503, R"({"error":"unavailable"})"));
  EXPECT_EQ(code_of(run()), "service_unavailable");
  status = published();
  EXPECT_EQ(status.status.phase, SyncPhase::Error);
  EXPECT_EQ(status.status.last_error_code, "service_unavailable");
  EXPECT_EQ(status.status.last_completed_at, summary->completed_at) << "the last success stays";

  // A reply cut off in its body counts as lost connection and gets the Offline phase, unlike the
  // 503 above, which is an Error.
  sync_.drop_mid_body("GET", "/status", 4096);
  EXPECT_EQ(code_of(run()), "offline");
  EXPECT_EQ(published().status.phase, SyncPhase::Offline);
  EXPECT_EQ(published().status.last_error_code, "offline");
}

struct BootstrapDecisionCase {
  const char* name;
  int fed;                    // changes of another device in the feed: a project, then tasks
  const char* pull_cursor;    // nullptr: absent
  const char* phase;          // nullptr: absent
  bool bootstrap_run;         // the cycle entered (or was in) the phase
  std::int64_t after_cursor;  // of the run's first page request
  const char* tasks;          // local tasks after the run
};

// With 4 changes fed, the project is at cursor 1 and the tasks are at 2, 3 and 4. Pulling after
// cursor 2 brings only the tasks at 3 and 4, hence "2"; starting from 0 brings all three.
const BootstrapDecisionCase kDecisionCases[] = {
    {"an_empty_feed_never_bootstraps", 0, nullptr, nullptr, false, 0, "0"},
    {"an_empty_feed_with_a_negative_cursor_pulls_from_zero", 0, "-3", nullptr, false, 0, "0"},
    {"changes_never_pulled", 4, nullptr, nullptr, true, 0, "3"},
    {"changes_and_a_negative_cursor", 4, "-3", nullptr, true, 0, "3"},
    {"changes_and_a_zero_cursor", 4, "0", nullptr, true, 0, "3"},
    {"changes_and_a_cursor_that_does_not_read", 4, "two", nullptr, true, 0, "3"},
    {"changes_after_a_positive_cursor", 4, "2", nullptr, false, 2, "2"},
    {"in_the_phase_the_cursor_is_ignored", 4, "2", "bootstrap", true, 0, "3"},
};

class BootstrapDecisionTable : public SyncRunTest, public ::testing::WithParamInterface<BootstrapDecisionCase> {};

TEST_P(BootstrapDecisionTable, BootstrapsWhenTheRealmHoldsChangesThisDeviceNeverPulled) {
  const BootstrapDecisionCase& c = GetParam();
  if (c.fed > 0) {
    feed_project();
    feed_tasks(c.fed - 1);
  }
  if (c.pull_cursor) set_state("pull_cursor", c.pull_cursor);
  if (c.phase) set_state("recovery_phase", c.phase);
  auto summary = run();
  ASSERT_TRUE(summary) << summary.error().code();
  // The phase is empty again by the end of the run, so the presence of this row is what tells a
  // bootstrap from a plain pull.
  EXPECT_EQ(state_of("bootstrap_attempts").has_value(), c.bootstrap_run) << "entering and leaving write them";
  EXPECT_EQ(state_of("recovery_phase").value_or(""), "") << "a caught-up bootstrap leaves the phase";
  // front() on an empty list would be undefined, so this check has to stop the test.
  ASSERT_FALSE(pulled_after().empty());
  EXPECT_EQ(pulled_after().front(), c.after_cursor);
  EXPECT_EQ(tasks(), c.tasks);
}

INSTANTIATE_TEST_SUITE_P(Cases, BootstrapDecisionTable, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncRunTest, AFailedBootstrapIsCountedForItsRetryAndNothingIsPushed) {
  // A change in the feed and no stored cursor make the run choose a bootstrap; the local task is
  // there to show that the push is not reached.
  feed_project();
  add_local_tasks(1);
  sync_.script("POST", "/pull", json_reply(400, R"({"error":"bad_request"})"));
  EXPECT_EQ(code_of(run()), "request_rejected");
  EXPECT_EQ(state_of("recovery_phase"), "bootstrap");
  EXPECT_EQ(state_of("bootstrap_attempts"), "1");
  // After the first failure the wait is 60 seconds from the test clock's time.
  EXPECT_EQ(state_of("bootstrap_retry_at"), std::to_string(now_unix() + 60));
  EXPECT_EQ(requests_to("POST", "/push"), 0u);
  EXPECT_EQ(background_step(), "skipped") << "until the retry time";
}

TEST_F(SyncRunTest, ABootstrapNotCaughtUpEndsTheRunBeforeThePush) {
  set_state("recovery_phase", "bootstrap");
  // Ten pages of one task each, at cursors 1 to 10, and even the last says that more follows. The
  // run thus pulls 10 and ends without having caught up.
  for (int i = 1; i <= 10; ++i) sync_.script("POST", "/pull", page_reply({task_change(i, i)}, i, true));
  add_local_tasks(2);
  auto summary = run();
  ASSERT_TRUE(summary) << summary.error().code();
  EXPECT_EQ(summary->pulled, 10u);
  EXPECT_EQ(summary->pushed, 0u);
  // Both local tasks are still counted as waiting, although this run never tried to send them.
  EXPECT_EQ(summary->pending, 2u);
  EXPECT_EQ(requests_to("POST", "/push"), 0u);
  EXPECT_EQ(requests_to("POST", "/ack"), 0u);
  EXPECT_EQ(state_of("recovery_phase"), "bootstrap") << "the next run continues it";
  // Stopping part way is not a failed attempt. The phase was set by hand and is not left here, so
  // neither step that writes this row took place.
  EXPECT_EQ(state_of("bootstrap_attempts").value_or("absent"), "absent");
}

TEST_F(SyncRunTest, ARealmAtEpochZeroIsRefusedBeforeAnythingIsSent) {
  add_local_tasks(1);
  auto status = healthy_status(1);
  // The rest of the status is healthy, which leaves the epoch as the only reason to refuse.
  status.key_epoch = 0;
  sync_.script("GET", "/status", status_reply(status));
  EXPECT_EQ(code_of(run()), "invalid_response");
  // The refusal comes even before the device is registered.
  EXPECT_EQ(requests_to("POST", "/devices"), 0u);
  EXPECT_EQ(requests_to("POST", "/push"), 0u);
}

// This device revokes another: the rotation's key is staged and the service moves the realm to epoch 2 with
// the rotation pending and owned here. Every object is queued again once for epoch 2, pushed under the new key,
// and the rotation is finalized by the first run that ends with nothing pending.
TEST_F(SyncRunTest, ARotationIsPreparedOncePerEpochAndFinalizedWhenNothingWaits) {
  add_local_tasks(3);
  auto first = run();
  ASSERT_TRUE(first) << first.error().code();
  ASSERT_EQ(first->pushed, 3u);

  const RootKey new_key = key_filled(9);
  const std::string commitment = commitment_of(new_key, 2);
  // The device to be revoked has to exist at the service first.
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});
  // This changes only the service's side. The staged key and the three rotation rows below are
  // this device's record of the same change, and the commitment has to match in both places.
  ASSERT_TRUE(api::revoke_device(context().client, kTargetDevice, {1, context().device_id, 2, commitment}));
  put_key(key_store::kStagedRootKeyService, new_key);
  set_state("rotation_target", kTargetDevice);
  set_state("rotation_request_epoch", "2");
  set_state("rotation_key_commitment", commitment);

  // The reply accepts the request yet says the rotation is still pending. The run must treat that
  // contradiction as an invalid response and keep its record.
  sync_.script("POST", "/key-rotation/finalize",
               json_reply(200, R"({"protocolVersion":1,"keyEpoch":2,"rotationPending":true})"));
  EXPECT_EQ(code_of(run()), "invalid_response");
  // The epoch is recorded although the run failed at its end, so the next run does not queue the
  // objects again.
  EXPECT_EQ(state_of("rotation_prepared_epoch"), "2");
  EXPECT_EQ(state_of("rotation_target"), kTargetDevice) << "the record stays for the next run";
  EXPECT_EQ(published().status.last_error_code, "invalid_response");
  const auto feed = sync_.feed(kServiceAccount);
  // Three objects pushed under two epochs still make 3 entries, not 6: the feed holds each
  // object's newest change.
  ASSERT_EQ(feed.size(), 3u);
  for (const auto& change : feed) EXPECT_EQ(change.envelope.header.key_epoch, 2u);

  auto last = run();
  ASSERT_TRUE(last) << last.error().code();
  EXPECT_EQ(last->pushed, 0u) << "the objects were queued once for epoch 2";
  EXPECT_EQ(last->pending, 0u);
  // One request met the scripted reply, the other the fake service's own handling, which ends the
  // rotation.
  EXPECT_EQ(requests_to("POST", "/key-rotation/finalize"), 2u);
  EXPECT_FALSE(sync_.rotation_pending(kServiceAccount));
  EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment);
  EXPECT_EQ(state_of("rotation_target"), "");
  // The new key has moved from the staged place to the root key's place, and the staged place is
  // empty.
  EXPECT_EQ(key_in(key_store::kRootKeyService, 2), commitment);
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 2), "none");
}


// The pull after a push starts after the run's own changes when they follow the stored cursor directly; they
// are held already. A change of another device among them is pulled, with the own changes after it.
TEST_F(SyncRunTest, ThePullAfterThePushSkipsOnlyTheRunsOwnChanges) {
  add_local_tasks(3);
  auto first = run();
  ASSERT_TRUE(first) << first.error().code();
  EXPECT_EQ(first->pushed, 3u);
  EXPECT_EQ(first->pulled, 0u);
  // The run's own changes took cursors 1 to 3, directly after an empty start, so its only page
  // request asks for what follows 3.
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{3})) << "no bootstrap of its own three changes";
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(state_of("pull_cursor"), "3");
  EXPECT_FALSE(std::filesystem::exists(
      engine::bootstrap_spool_directory(context().data_folder, context().account_scope)));

  // The account may already hold projects, so the test compares the difference rather than a fixed
  // count.
  const std::string projects_before = scalar("SELECT COUNT(*) FROM projects");
  // The two tasks pushed next land at 5 and 6. Cursor 4 lies between them and the stored 3, so the
  // run can't skip ahead and pulls 4, 5 and 6.
  feed_project();  // another device's change at cursor 4
  add_local_tasks(2, "More");
  auto second = run();
  ASSERT_TRUE(second) << second.error().code();
  EXPECT_EQ(second->pushed, 2u);
  EXPECT_EQ(second->pulled, 3u) << "the project and the two own changes after it";
  // The list covers both runs: one request after 3 from the first, one after 3 from the second.
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{3, 3}));
  EXPECT_EQ(state_of("pull_cursor"), "6");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects"), std::to_string(std::stoi(projects_before) + 1));
  // 3 + 2 tasks: receiving its own two changes back created no duplicates.
  EXPECT_EQ(tasks(), "5");
}

}  // namespace
}  // namespace orlix::sync::testing
