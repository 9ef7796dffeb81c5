// resolve_sync_conflict through the dispatcher: the strategy's forms, the follow-up sync and its failure, and
// a resolution that arrives while a sync run holds the operation mutex.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "orlix/db/repository/sync_local.h"
#include "sync/domain/document_composers.h"
#include "sync/key_store.h"
#include "sync/pull_fixture.h"

namespace orlix::sync::testing {
namespace {

class ResolveSyncConflictTest : public PullTest {
 protected:
  // Sync starts out switched on and with its key in place, so a resolution is followed by a sync
  // run. Tests that want the resolution alone set "enabled" to "false".
  ResolveSyncConflictTest() {
    put_key(key_store::kRootKeyService, key());
    set_state("enabled", "true");
    set_state("key_configured", "true");
  }

  // A local task (the n-th) in conflict with a remote deletion of it; returns the conflict's id.
  std::int64_t conflict(int n) {
    auto conn = db().acquire();
    // Each n gives a task of its own, 1001 for the first, so one test can hold several conflicts.
    // Use an n only once per test.
    const std::int64_t task_id = 1000 + n;
    EXPECT_TRUE(db::execute_bound(**conn,
                                  "INSERT INTO tasks (id, user_id, owner_key, title, created_at) VALUES (?, ?, ?, 'Mine', "
                                  "'2026-01-01T00:00:00Z')",
                                  {db::SqlValue(task_id), db::SqlValue(state().user().id),
                                   db::SqlValue(std::string(kOwner))}));
    // The link supplies the object id that the header and the conflict row below both carry.
    auto link = db::LocalSyncRepository().ensure_entity_link(**conn, kOwner, "task", task_id);
    EXPECT_TRUE(link);
    // As after an earlier push: the link knows the task's digest, and the journal holds nothing.
    auto composed = domain::compose_document(**conn, *link, kOwner, state().user().id);
    EXPECT_TRUE(composed);
    EXPECT_TRUE(db::execute_bound(**conn, "UPDATE sync_entity_links SET last_plaintext_sha256 = ? WHERE id = ?",
                                  {db::SqlValue(composed->digest), db::SqlValue(link->id)}));
    // This empties the whole journal, not just this task's entry. Local changes that a test wants
    // pushed have to be made after the call.
    EXPECT_TRUE(db::execute_bound(**conn, "DELETE FROM sync_dirty_entities", {}));
    // The remote side stands at revision 4 and the local one at 1. A kept local version therefore
    // has to go out as revision 5.
    SyncHeader header{.protocol_version = 1, .object_id = link->object_id, .kind = SyncObjectKind::Task,
                      .schema_version = 1, .base_revision = 1, .revision = 4, .key_epoch = 1,
                      .device_id = "01953f10-2c4d-7e88-a1b2-c3d4e5f6bbbb", .modified_at = clock_.now(), .deleted = true};
    EXPECT_TRUE(db::execute_bound(
        **conn,
        "INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
        "local_document_json, remote_document_json, remote_header_json, status, created_at) "
        "VALUES (?, ?, 'task', 1, 4, '', '', ?, 'open', '2026-01-01T00:00:00Z')",
        {db::SqlValue(std::string(kOwner)), db::SqlValue(link->object_id), db::SqlValue(json::to_text(header))}));
    // Ids grow with each insert, so the highest one belongs to the row just added.
    return std::stoll(scalar("SELECT MAX(id) FROM sync_conflicts"));
  }

  // The strategy is inserted as raw JSON, so a plain name has to come with its own quotes, as in
  // R"("keep_local")".
  std::string resolve(std::int64_t id, std::string_view strategy) {
    return app_->call("resolve_sync_conflict", R"({"conflictId":)" + std::to_string(id) + R"(,"strategy":)" +
                                                   std::string(strategy) + R"(,"expectedAuthGeneration":1})");
  }
  std::string status_of(std::int64_t id) {
    return scalar("SELECT status FROM sync_conflicts WHERE id = " + std::to_string(id));
  }
};

TEST_F(ResolveSyncConflictTest, TheStrategyIsANameOrAOneKeyObjectWithNull) {
  // With sync off, a successful resolution has nothing to follow it and answers null for both
  // fields.
  set_state("enabled", "false");
  struct Case {
    const char* strategy;
    const char* expect;  // the reply, or the start of an argument error
  };
  const Case kCases[] = {
      {R"("keep_local")", R"(ok:{"sync":null,"syncErrorCode":null})"},
      {R"({"keep_local":null})", R"(ok:{"sync":null,"syncErrorCode":null})"},
      {R"({"use_remote":null})", "err:conflict_changed"},  // read as use_remote: no snapshot was given
      {R"("take_theirs")", "err:invalid args `strategy` for command `resolve_sync_conflict`: "},
      {R"({"keep_local":1})", "err:invalid args `strategy` for command `resolve_sync_conflict`: "},
      {R"(["keep_local"])", "err:invalid args `strategy` for command `resolve_sync_conflict`: "},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.strategy);
    // Each case needs a fresh conflict, because one that is already resolved is refused.
    const std::int64_t id = conflict(++n);
    EXPECT_TRUE(resolve(id, c.strategy).starts_with(c.expect)) << resolve(id, c.strategy);
  }
  // None of the six cases may have contacted the sync server.
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(ResolveSyncConflictTest, TheFollowUpSyncPushesTheKeptVersionOrReportsItsError) {
  const std::int64_t kept = conflict(1);
  const std::string reply = resolve(kept, R"("keep_local")");
  EXPECT_TRUE(reply.starts_with(R"(ok:{"sync":{"pushed":)")) << reply;
  EXPECT_TRUE(reply.ends_with(R"(},"syncErrorCode":null})")) << reply;
  EXPECT_EQ(status_of(kept), "resolved_local");
  const auto pushes = bodies_to("/push");
  ASSERT_EQ(pushes.size(), 1u);
  // Revision 5 is one above the remote 4, so the kept task replaces the remote deletion.
  EXPECT_NE(pushes[0].find(R"("revision":5)"), std::string::npos) << "the kept version, above the remote 4";

  const std::int64_t failing = conflict(2);
  // The run's status request gets a 503, so the follow-up sync fails.
  sync_.script("GET", "/status", json_reply(503, R"({"error":"down"})"));
  // The reply is still ok, with the failure only in "syncErrorCode": the resolution is stored
  // before the sync and is not undone by it.
  EXPECT_EQ(resolve(failing, R"("keep_local")"), R"(ok:{"sync":null,"syncErrorCode":"service_unavailable"})");
  EXPECT_EQ(status_of(failing), "resolved_local");
  // The failed sync gives no second try at the resolution; the conflict is no longer open.
  EXPECT_EQ(resolve(failing, R"("keep_local")"), "err:invalid_conflict");
}

TEST_F(ResolveSyncConflictTest, UseRemoteWithTheSnapshotShownTakesTheRemoteVersionAndAnnouncesIt) {
  set_state("enabled", "false");
  const std::int64_t id = conflict(1);
  // This view carries the digest of the local document. `use_remote` has to send it back, and
  // without it the reply is "conflict_changed", as the strategy table shows.
  const std::string shown = app_->call("get_sync_conflict", R"({"conflictId":)" + std::to_string(id) +
                                                                R"(,"expectedAuthGeneration":1})");
  ASSERT_TRUE(shown.starts_with("ok:")) << shown;
  // The first three characters are the "ok:" mark of the test app, and the JSON starts behind
  // them.
  const json::Value view = *json::parse_value(shown.substr(3));
  EXPECT_EQ(view["remoteDeleted"], true);
  EXPECT_EQ(view["localDocument"]["title"], "Mine");
  // Events from the setup are dropped so that the count below covers the resolution alone.
  app_->events.clear();
  EXPECT_EQ(app_->call("resolve_sync_conflict", R"({"conflictId":)" + std::to_string(id) +
                                                    R"(,"strategy":"use_remote","expectedLocalSnapshotSha256":")" +
                                                    view["localSnapshotSha256"].get<std::string>() +
                                                    R"(","expectedAuthGeneration":1})"),
            R"(ok:{"sync":null,"syncErrorCode":null})");
  // The task is marked through `deleted_at`, so the query counts the tasks that are still live.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tasks WHERE deleted_at IS NULL"), "0");  // the remote deletion, applied
  EXPECT_EQ(status_of(id), "resolved_remote");
  int announced = 0;
  for (const auto& event : app_->events.events()) announced += event.name == "workouts-updated";
  // Exactly one event: none would leave the front end with the old task, and more would mean
  // repeated announcements.
  EXPECT_EQ(announced, 1);
}

TEST_F(ResolveSyncConflictTest, AResolutionDuringASyncRunWaitsForItsEnd) {
  // The conflict comes before the new task because making it clears the journal.
  const std::int64_t id = conflict(1);
  {
    auto conn = db().acquire();  // a new task, which the run's push carries
    ASSERT_TRUE(db::execute_bound(**conn,
                                  "INSERT INTO tasks (id, user_id, owner_key, title, created_at) VALUES (7, ?, ?, "
                                  "'New', '2026-01-01T00:00:00Z')",
                                  {db::SqlValue(state().user().id), db::SqlValue(std::string(kOwner))}));
  }
  // The hold is set up before the run starts, or the push could pass before anything stops it.
  auto& push = sync_.hold("POST", "/push");
  // Both commands block until they are done, so each gets its own thread while this one controls
  // the push.
  auto running = std::async(std::launch::async, [&] { return app_->call("sync_now", R"({"expectedAuthGeneration":1})"); });
  push.wait_reached();  // the run holds the operation mutex and waits in its push
  auto resolving = std::async(std::launch::async, [&] { return resolve(id, R"("keep_local")"); });
  // After 300 ms the resolution must still be waiting, and the open status confirms that it has
  // not written anything yet.
  EXPECT_EQ(resolving.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(status_of(id), "open");
  // Letting the push go ends the run, which frees the mutex for the resolution.
  push.open();
  const std::string ran = running.get();
  // One object was pushed, the new task. The task in conflict stayed behind until its resolution.
  EXPECT_TRUE(ran.starts_with("ok:{\"pushed\":1,")) << ran;
  const std::string resolved = resolving.get();
  // A sync object instead of null shows that the resolution went on to its own follow-up run after
  // the wait.
  EXPECT_TRUE(resolved.starts_with(R"(ok:{"sync":{)")) << resolved;
  EXPECT_EQ(status_of(id), "resolved_local");
}

}  // namespace
}  // namespace orlix::sync::testing
