// Erasing the account's cloud data against the fake sync service: the pending mark before the remote call,
// the local wipe in its order, and the guarded run's completion of an erasure that stopped half way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/cloud_erasure.h"
#include "sync/engine/sync_run.h"
#include "sync/sync_endpoints.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

// Drives engine::erase_cloud_data and the guarded sync run against a fake service, then compares
// what is left on both sides. synced_account() sets up one of everything an erasure has to remove,
// plus a task that must survive it. A test then breaks the remote call or one step of the wipe, or
// sets the pending mark by hand, and lets guarded_run() finish. expect_everything_gone() is the
// shared end check. Local rows and keys belong to kOwner, while the service's side is looked up
// under kServiceAccount.
class CloudErasureTest : public SyncEngineTest {
 public:
  // For the table of broken wipe steps.
  using SyncEngineTest::keyring;
  using SyncEngineTest::state;
  // A registered device with a root key, a staged key, a spool folder, a task with its link, outbox row and
  // conflict, and the sync switched on.
  engine::SyncContext synced_account() {
    engine::SyncContext context = open_context();
    // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns the context.
    EXPECT_TRUE(engine::register_device(context.client, key_filled(1), 1));
    put_key(key_store::kRootKeyService, key_filled(1));
    put_key(key_store::kStagedRootKeyService, key_filled(2));
    std::filesystem::create_directories(spool());
    set_state("enabled", "true");
    set_state("key_configured", "true");
    // The fixed id 1 lets expect_everything_gone() find the task again, and it also means the task
    // must be deleted before this function runs a second time on the same database.
    sql("INSERT INTO tasks (id, user_id, owner_key, title, created_at) VALUES (1, 1, ?, 'Kept', '2026-01-01T00:00:00Z')");
    // Local revision 2 over synced revision 1 describes a change that has not been uploaded, and
    // the outbox row below carries the same object at revision 2.
    sql("INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, local_revision, "
        "last_synced_revision, created_at, updated_at) VALUES (?, 'task', 1, '01953f10-2c4d-7e88-a1b2-c3d4e5f60001', 2, 1, 'x', 'x')");
    sql("INSERT INTO sync_outbox (account_scope, object_id, kind, revision, next_attempt_at, created_at, "
        "updated_at) VALUES (?, '01953f10-2c4d-7e88-a1b2-c3d4e5f60001', 'task', 2, 'x', 'x', 'x')");
    sql("INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
        "local_document_json, remote_document_json, remote_header_json, status, created_at) "
        "VALUES (?, '01953f10-2c4d-7e88-a1b2-c3d4e5f60001', 'task', 2, 3, '', '', '{}', 'open', 'x')");
    sql("INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
        "manifest_json, status, created_at, updated_at) VALUES (?, '01953f10-2c4d-7e88-a1b2-c3d4e5f6eeee', 9, "
        "'upload', '/nowhere/container', '{}', 'uploading', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    return context;
  }

  // Runs `statement` with every "?" bound to the account scope.
  void sql(const std::string& statement) {
    auto conn = db().acquire();
    // The placeholders are counted in the raw text, so a question mark inside a string literal
    // would be counted too. A CREATE TRIGGER statement without any binds nothing.
    const std::size_t params = std::count(statement.begin(), statement.end(), '?');
    std::vector<db::SqlValue> values(params, db::SqlValue(std::string(kOwner)));
    auto done = db::execute_bound(**conn, statement, values);
    // A failed ASSERT returns only from this helper, so the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(done) << statement << ": " << done.error().to_string();
  }

 protected:
  std::string rows_of_scope(std::string_view table) {
    auto conn = db().acquire();
    // The table name is concatenated because SQL cannot bind an identifier. The count is cast to
    // text so that several counts can be joined into one string, and COUNT yields a row even for
    // an empty table.
    auto row = db::query_first_row(**conn, "SELECT CAST(COUNT(*) AS TEXT) AS v FROM " + std::string(table) +
                                                " WHERE account_scope = ?",
                                   {db::SqlValue(std::string(kOwner))});
    return *db::read_field<std::string>(**row, {}, "v");
  }
  std::string local_sync_rows() {
    // The counts are joined in a fixed order, local state first, so a full wipe reads "0000". The
    // failure test cuts off the first character and relies on both this order and a first count of
    // one digit.
    return rows_of_scope("sync_local_state") + rows_of_scope("sync_outbox") + rows_of_scope("sync_entity_links") +
           rows_of_scope("sync_conflicts");
  }
  std::filesystem::path spool() const {
    return engine::bootstrap_spool_directory(state().recordings_dir(), kOwner);
  }
  std::string code_of(const engine::EngineResult<void>& r) { return r ? "ok" : std::string(r.error().code()); }
  // The guarded run every caller uses, as the background loop starts it.
  std::string guarded_run() {
    // After a completed erasure the expected answer is "disabled", not "synced", because the wipe
    // also takes away the switch that turned sync on.
    auto summary = engine::run_locked_sync(state(), std::nullopt, 1, /*audio=*/false);
    return summary ? "synced" : std::string(summary.error().code());
  }

  void expect_everything_gone(const engine::SyncContext& context) {
    EXPECT_EQ(local_sync_rows(), "0000");
    EXPECT_EQ(key_in(key_store::kRootKeyService, 1), "none");
    EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 1), "none");
    EXPECT_FALSE(std::filesystem::exists(spool()));
    EXPECT_EQ(rows_of_scope("sync_asset_transfers"), "0");
    auto conn = db().acquire();
    // The task is looked up by id and not by account scope, and its title is compared, so a task
    // that was emptied instead of deleted would fail as well.
    auto note = db::query_first_row(**conn, "SELECT title AS v FROM tasks WHERE id = 1", {});
    EXPECT_EQ(*db::read_field<std::string>(**note, {}, "v"), "Kept");
    // The service must have forgotten the device and the realm: epoch 0 here against the epoch 1
    // that synced_account() registered.
    EXPECT_EQ(sync_.device(kServiceAccount, context.device_id), std::nullopt);
    EXPECT_EQ(sync_.key_epoch(kServiceAccount), 0u);
    EXPECT_TRUE(sync_.feed(kServiceAccount).empty());
  }
};

TEST(CloudErasureConfirmation, OnlyTheWordDeleteInCapitals) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Only whitespace around the word is forgiven. Lower case, an added character or a space inside
  // the word is refused.
  const Case kCases[] = {{"DELETE", true}, {" DELETE \n", true}, {"delete", false}, {"DELETEx", false},
                         {"DELETE!", false}, {"", false}, {"DEL ETE", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::is_erasure_confirmation(c.text), c.accepted);
  }
}

TEST_F(CloudErasureTest, ErasesTheCloudAndThisDevicesSyncDataButNotTheTasks) {
  const engine::SyncContext context = synced_account();
  ASSERT_EQ(code_of(engine::erase_cloud_data(context)), "ok");
  expect_everything_gone(context);
  EXPECT_EQ(requests_to("DELETE", "/data"), 1u);
  // The service no longer knows this device.
  auto status = api::fetch_sync_status(context.client, context.device_id);
  ASSERT_FALSE(status);
  // The call still uses the old context and its identity, so this refusal comes from the service
  // having dropped the device, not from missing local credentials.
  EXPECT_EQ(SyncEngineError(status.error()).code(), "device_unregistered");
}

TEST_F(CloudErasureTest, AFailedRemoteDeletionKeepsTheMarkAndEveryLocalThing) {
  struct Case {
    const char* name;
    net::testing::TestHttpReply reply;
    const char* code;
  };
  // Status 200 alone does not count as a deletion. The body must also carry protocol version 1 and
  // say that the data was deleted; otherwise nothing local may be touched.
  const Case kCases[] = {
      {"not deleted", json_reply(200, R"({"protocolVersion":1,"deleted":false})"), "invalid_response"},
      {"another protocol", json_reply(200, R"({"protocolVersion":2,"deleted":true})"), "invalid_response"},
      {"unavailable", json_reply(503, R"({"error":"down"})"), "service_unavailable"},
  };
  // The account is set up once for all the cases, so each failure must leave everything in place
  // for the next one to start from.
  const engine::SyncContext context = synced_account();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sync_.script("DELETE", "/data", c.reply);
    EXPECT_EQ(code_of(engine::erase_cloud_data(context)), c.code);
    EXPECT_EQ(state_of("cloud_erasure_pending"), "true");
    // Dropping the first character leaves the outbox, link and conflict counts, one row each from
    // synced_account().
    EXPECT_EQ(local_sync_rows().substr(1), "111");
    EXPECT_EQ(rows_of_scope("sync_asset_transfers"), "1");
    EXPECT_NE(key_in(key_store::kRootKeyService, 1), "none");
    EXPECT_TRUE(std::filesystem::exists(spool()));
    EXPECT_TRUE(sync_.device(kServiceAccount, context.device_id).has_value());
  }
}

TEST_F(CloudErasureTest, OfflineKeepsTheMark) {
  const engine::SyncContext context = synced_account();
  // The exchange breaks off partway, so no complete confirmation arrives and the erasure has to
  // count as unfinished.
  sync_.drop_mid_body("DELETE", "/data", 64);
  EXPECT_EQ(code_of(engine::erase_cloud_data(context)), "offline");
  EXPECT_EQ(state_of("cloud_erasure_pending"), "true");
  EXPECT_NE(key_in(key_store::kRootKeyService, 1), "none");
}

TEST_F(CloudErasureTest, AWipeThatStopsAtAnyStepIsFinishedLater) {
  struct Case {
    const char* name;
    const char* code;
    // These are plain function pointers, which only lambdas without captures convert to. The
    // fixture is therefore passed in, and the members they use have to be public.
    void (*break_step)(CloudErasureTest&, engine::SyncContext&);
    void (*mend)(CloudErasureTest&, engine::SyncContext&);
  };
  // Each case breaks one part of the local wipe. The 300-character folder name exceeds the 255
  // that file systems commonly allow, so removing the spool reports an error instead of finding
  // nothing to remove.
  const Case kCases[] = {
      {"audio transfers", "audio_database",
       [](CloudErasureTest& t, engine::SyncContext&) {
         // SQLite fires this trigger for each deleted row, so it refuses the purge only because
         // synced_account() has inserted a transfer.
         t.sql("CREATE TRIGGER no_purge BEFORE DELETE ON sync_asset_transfers "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       [](CloudErasureTest& t, engine::SyncContext&) { t.sql("DROP TRIGGER no_purge"); }},
      {"spool folder", "database",
       [](CloudErasureTest&, engine::SyncContext& c) { c.data_folder /= std::string(300, 'x'); },  // too long
       [](CloudErasureTest& t, engine::SyncContext& c) { c.data_folder = t.state().recordings_dir(); }},
      {"keyring", "key_store", [](CloudErasureTest& t, engine::SyncContext&) { t.keyring().set_failing(true); },
       [](CloudErasureTest& t, engine::SyncContext&) { t.keyring().set_failing(false); }},
      {"bookkeeping", "database",
       [](CloudErasureTest& t, engine::SyncContext&) {
         t.sql("CREATE TRIGGER no_clear BEFORE DELETE ON sync_entity_links "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       [](CloudErasureTest& t, engine::SyncContext&) { t.sql("DROP TRIGGER no_clear"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sync_.script("DELETE", "/data", json_reply(200, R"({"protocolVersion":1,"deleted":true})"));
    engine::SyncContext context = synced_account();
    // The step is broken only after the account is set up, since a failing keyring would also
    // reject the keys being stored there.
    c.break_step(*this, context);
    EXPECT_EQ(code_of(engine::erase_cloud_data(context)), c.code);
    c.mend(*this, context);
    // The mark has to outlast a failure at any of the steps, as it is what tells the next run that
    // work remains.
    EXPECT_EQ(state_of("cloud_erasure_pending"), "true");

    // The service was told; the next guarded run finds the mark and finishes.
    EXPECT_EQ(guarded_run(), "disabled");
    expect_everything_gone(context);
    {
      // The wipe keeps tasks, so the task with id 1 is removed here before the next case inserts
      // it again. The inner scope gives the connection back first.
      auto conn = db().acquire();
      ASSERT_TRUE(db::execute_bound(**conn, "DELETE FROM tasks", {}));
    }
  }
}

TEST_F(CloudErasureTest, TheGuardedRunsCompletionOfAPendingErasure) {
  {
    SCOPED_TRACE("registered: the cloud data is deleted again");
    const engine::SyncContext context = synced_account();
    // Setting the mark by hand puts the account where an erasure leaves it when it stops after
    // writing the mark.
    set_state("cloud_erasure_pending", "true");
    EXPECT_EQ(guarded_run(), "disabled");
    EXPECT_EQ(requests_to("DELETE", "/data"), 1u);
    expect_everything_gone(context);
    EXPECT_EQ(guarded_run(), "disabled");  // sync is off until it is enabled again
  }
  {
    SCOPED_TRACE("unregistered, no realm: nothing to delete remotely");
    const engine::SyncContext context = open_context();
    set_state("cloud_erasure_pending", "true");
    set_state("enabled", "true");
    put_key(key_store::kRootKeyService, key_filled(1));
    EXPECT_EQ(guarded_run(), "disabled");
    // The three blocks share one fixture and its request log, so the count is still the single
    // DELETE of the first block: this run sent none.
    EXPECT_EQ(requests_to("DELETE", "/data"), 1u);
    EXPECT_EQ(local_sync_rows(), "0000");
    EXPECT_EQ(key_in(key_store::kRootKeyService, 1), "none");
  }
  {
    SCOPED_TRACE("unregistered in an existing realm: recovery first, nothing deleted");
    const engine::SyncContext context = open_context();
    set_state("cloud_erasure_pending", "true");
    set_state("enabled", "true");
    put_key(key_store::kRootKeyService, key_filled(1));
    // An epoch without a registered device makes a realm that exists but does not know this
    // device.
    sync_.set_key_epoch(kServiceAccount, 3);
    EXPECT_EQ(guarded_run(), "recovery_required");
    EXPECT_EQ(requests_to("DELETE", "/data"), 1u);
    // The mark and the root key both stay, so the erasure can still be completed after recovery.
    EXPECT_EQ(state_of("cloud_erasure_pending"), "true");
    EXPECT_NE(key_in(key_store::kRootKeyService, 1), "none");
    EXPECT_EQ(sync_.key_epoch(kServiceAccount), 3u);
  }
}

}  // namespace
}  // namespace orlix::sync::testing
