// A revocation over the real sync run: the account's 501 synced tasks must all be re-encrypted under the new
// key before the rotation can be finalized, which takes more than the run inside the revocation, so later
// background runs carry the adopted key on to the finalization. The new key's code stays unsaved throughout.
#include <gtest/gtest.h>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "orlix/sync/recovery_code.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/root_keys.h"
#include "sync/engine/sync_run.h"
#include "orlix/sync/sync_status_records.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

class RotationAcrossRunsTest : public SyncEngineTest {
 protected:
  void switch_on() {
    ASSERT_TRUE(engine::store_root_key(&keyring(), kOwner, key_filled(3)));
    auto context = open_context();
    ASSERT_TRUE(engine::register_device(context.client, key_filled(3), 1));
    set_state("enabled", "true");
    set_state("key_configured", "true");
  }
  void add_tasks(int count) {
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(
        **conn,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO tasks (user_id, owner_key, title, status, priority, created_at, updated_at) "
        "SELECT ?, ?, 'Rotation task ' || i, 'pending', 'medium', '2023-11-10T09:00:00+00:00', "
        "'2023-11-10T09:00:00+00:00' FROM n",
        {db::SqlValue(std::int64_t{count}), db::SqlValue(state().user().id), db::SqlValue(std::string(kOwner))}));
  }
  // A task whose title is over what every receiver's decoder takes, as older versions could store it.
  void add_unsendable_task() {
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(
        **conn,
        "INSERT INTO tasks (user_id, owner_key, title, status, priority, created_at, updated_at) "
        "VALUES (?, ?, ?, 'pending', 'medium', '2023-11-10T09:00:00+00:00', '2023-11-10T09:00:00+00:00')",
        {db::SqlValue(state().user().id), db::SqlValue(std::string(kOwner)), db::SqlValue(std::string(10001, 'x'))}));
  }
  void exec(std::string_view sql, std::vector<db::SqlValue> values = {}) {
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(**conn, sql, std::move(values)));
  }
  // Custom exercise 5, and workout 1 whose one set uses it.
  void add_workout_with_set() {
    const db::SqlValue user(state().user().id);
    const db::SqlValue owner{std::string(kOwner)};
    const db::SqlValue at{std::string("2023-11-10T09:00:00+00:00")};
    exec("INSERT INTO exercises (id, name, category, is_custom, user_id, owner_key, created_at) "
         "VALUES (5, 'Sled push', 'legs', 1, ?, ?, ?)",
         {user, owner, at});
    exec("INSERT INTO workout_sessions (id, user_id, owner_key, sport_type, started_at, created_at) "
         "VALUES (1, ?, ?, 'strength', ?, ?)",
         {user, owner, at, at});
    exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, created_at) VALUES (11, 1, 5, 1, ?)",
         {at});
  }
  std::uint64_t unsent_and_refused(bool refused_only) {
    auto conn = db().acquire();
    db::LocalSyncRepository repository;
    auto counted = refused_only ? repository.count_outbox_failed_with(**conn, kOwner, "invalid_document")
                                : repository.count_unsent(**conn, kOwner);
    EXPECT_TRUE(counted);
    return counted ? *counted : 0;
  }
  std::optional<std::string> runtime_error() const {
    return state().sync_runtime()->status().read()->status.last_error_code;
  }
  // Background runs until `done` holds; the number of runs, or -1 after `limit`.
  int background_runs_until(const std::function<bool()>& done, int limit = 10) {
    for (int runs = 0; runs < limit; ++runs) {
      if (done()) return runs;
      auto step = engine::background_sync_step(state(), std::nullopt, std::nullopt);
      EXPECT_TRUE(step) << step.error().code();
    }
    return done() ? limit : -1;
  }
};

TEST_F(RotationAcrossRunsTest, ARotationOverManyObjectsIsFinalizedByLaterBackgroundRuns) {
  switch_on();
  add_tasks(501);
  ASSERT_GE(background_runs_until([&] { return sync_.feed(kServiceAccount).size() == 501; }), 1);
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});

  const std::string reply = app_->call(
      "revoke_sync_device", std::string(R"({"deviceId":")") + kTargetDevice + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  auto revoked = json::from_text<RevokeDeviceReply>(reply.substr(3));
  ASSERT_TRUE(revoked);
  EXPECT_TRUE(revoked->rotation_pending) << "one run does not re-encrypt 501 objects";
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");

  EXPECT_GE(background_runs_until([&] { return !sync_.rotation_pending(kServiceAccount); }), 1);
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 2u);
  auto code = RecoveryCode::parse(revoked->recovery_code);
  ASSERT_TRUE(code);
  EXPECT_EQ(sync_.key_commitment(kServiceAccount), commitment_of(*code, 2));
  const auto feed = sync_.feed(kServiceAccount);
  EXPECT_EQ(feed.size(), 501u);
  for (const auto& change : feed) ASSERT_EQ(change.envelope.header.key_epoch, 2u);
  EXPECT_EQ(key_in(key_store::kRootKeyService, 2), commitment_of(*code, 2));
  EXPECT_EQ(state_of("rotation_target"), "");
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true") << "the new code is not yet saved";
  EXPECT_TRUE(sync_.plaintexts_never_seen({"Rotation task 1", "Rotation task 501", revoked->recovery_code}));
}

// A document no receiver would take is held back, never sent: it names itself in the runtime status after
// every run, and neither the revocation's in-step check nor the rotation's finalization waits for it.
TEST_F(RotationAcrossRunsTest, ADocumentHeldBackAsRefusedIsShownAndHoldsNoRotation) {
  switch_on();
  add_tasks(3);
  add_unsendable_task();
  ASSERT_GE(background_runs_until([&] { return sync_.feed(kServiceAccount).size() == 3; }), 1);
  EXPECT_EQ(runtime_error(), "invalid_document");
  EXPECT_EQ(state().sync_runtime()->status().read()->status.phase, SyncPhase::Idle);
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});

  const std::string reply = app_->call(
      "revoke_sync_device", std::string(R"({"deviceId":")") + kTargetDevice + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  EXPECT_GE(background_runs_until([&] { return !sync_.rotation_pending(kServiceAccount); }), 0)
      << "the rotation is finalized with the refused document still held back";
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 2u);
  const auto feed = sync_.feed(kServiceAccount);
  ASSERT_EQ(feed.size(), 3u);
  for (const auto& change : feed) EXPECT_EQ(change.envelope.header.key_epoch, 2u);
  EXPECT_EQ(state_of("rotation_target"), "");
  EXPECT_EQ(runtime_error(), "invalid_document");

  {
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(**conn, "UPDATE tasks SET title = 'Shortened' WHERE length(title) > 10000", {}));
  }
  ASSERT_TRUE(engine::background_sync_step(state(), std::nullopt, std::nullopt));
  EXPECT_EQ(sync_.feed(kServiceAccount).size(), 4u) << "the mended task goes out";
  EXPECT_EQ(runtime_error(), std::nullopt);
}

// A workout whose set lost its exercise has no document at all: it is held back as refused, so it counts as
// such in what is left to send, keeps nothing else waiting, and the revocation goes ahead past it. The edit
// that mends it sends it.
TEST_F(RotationAcrossRunsTest, AWorkoutThatCannotBeComposedIsHeldBackAndHoldsNoRevocation) {
  switch_on();
  add_tasks(2);
  add_workout_with_set();
  ASSERT_GE(background_runs_until([&] { return sync_.feed(kServiceAccount).size() == 4; }), 1);
  exec("DELETE FROM exercises WHERE id = 5");
  exec("UPDATE workout_sessions SET name = 'Legs' WHERE id = 1");
  ASSERT_TRUE(engine::background_sync_step(state(), std::nullopt, std::nullopt));
  EXPECT_EQ(runtime_error(), "invalid_document");
  EXPECT_EQ(unsent_and_refused(true), 1u);
  EXPECT_EQ(unsent_and_refused(false), 1u) << "only the held-back workout is left to send";
  sync_.add_device(kServiceAccount, {.device_id = kTargetDevice});

  const std::string reply = app_->call(
      "revoke_sync_device", std::string(R"({"deviceId":")") + kTargetDevice + R"(","expectedAuthGeneration":1})");
  ASSERT_TRUE(reply.starts_with("ok:")) << reply;
  EXPECT_GE(background_runs_until([&] { return !sync_.rotation_pending(kServiceAccount); }), 0);
  EXPECT_EQ(sync_.key_epoch(kServiceAccount), 2u);
  EXPECT_EQ(state_of("rotation_target"), "");

  exec("DELETE FROM workout_sets WHERE id = 11");
  exec("UPDATE workout_sessions SET name = 'Legs, mended' WHERE id = 1");
  ASSERT_TRUE(engine::background_sync_step(state(), std::nullopt, std::nullopt));
  EXPECT_EQ(unsent_and_refused(false), 0u) << "the mended workout went out";
  EXPECT_EQ(runtime_error(), std::nullopt);
}

}  // namespace
}  // namespace orlix::sync::testing
