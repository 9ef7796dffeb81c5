// The conflict commands through the dispatcher: the frame's guards and the replies' shape.
#include <gtest/gtest.h>

#include <string>

#include "orlix/db/bound_query.h"
#include "orlix/db/connection_pool.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

class SyncConflictCommandsTest : public SyncEngineTest {};

// The fixture's account is signed in at generation 1 and has no conflicts, so the list is empty
// and id 12 is unknown. Generation 2 is refused even for a plain read.
TEST_F(SyncConflictCommandsTest, GuardsAndEmptyReplies) {
  EXPECT_EQ(app_->call("list_sync_conflicts", R"({"expectedAuthGeneration":1})"), "ok:[]");
  EXPECT_EQ(app_->call("get_sync_conflict", R"({"conflictId":12,"expectedAuthGeneration":1})"),
            "err:invalid_conflict");
  EXPECT_EQ(app_->call("list_sync_conflicts", R"({"expectedAuthGeneration":2})"), "err:account_changed");
  EXPECT_EQ(orlix::testing::describe(
                app_->respond("list_sync_conflicts", R"({"expectedAuthGeneration":1})", "recording-overlay")),
            "err:main_window_required");

  // Nobody signed in answers first, whatever generation the screen saw.
  orlix::testing::TestApp signed_out;
  for (const char* generation : {"0", "7"}) {
    SCOPED_TRACE(generation);
    // Holds the closing brace as well, so each call below adds only the opening brace and its own
    // fields.
    const std::string bound = std::string(R"("expectedAuthGeneration":)") + generation + "}";
    EXPECT_EQ(signed_out.call("list_sync_conflicts", "{" + bound), "err:not_authenticated");
    EXPECT_EQ(signed_out.call("get_sync_conflict", R"({"conflictId":12,)" + bound), "err:not_authenticated");
    EXPECT_EQ(signed_out.call("resolve_sync_conflict", R"({"conflictId":12,"strategy":"keep_local",)" + bound),
              "err:not_authenticated");
  }
}

// Inserts a row directly instead of running a sync that collides, then checks the complete reply
// text, so any added, renamed or reordered field fails the test.
TEST_F(SyncConflictCommandsTest, TheListShowsOpenConflictsWithoutDocuments) {
  {
    auto conn = db().acquire();
    // The deletion is recorded only in the remote header JSON, and remoteDeleted in the reply has
    // to come from there. The header's revision 4 agrees with the remote_revision column.
    ASSERT_TRUE(db::execute_bound(
        **conn,
        "INSERT INTO sync_conflicts (account_scope, object_id, kind, local_revision, remote_revision, "
        "local_document_json, remote_document_json, remote_header_json, status, created_at) VALUES (?, "
        "'01953f10-2c4d-7e88-a1b2-c3d4e5f60001', 'task', 3, 4, '{}', '', ?, 'open', '2026-01-01T00:00:00Z')",
        {db::SqlValue(std::string(kOwner)),
         db::SqlValue(std::string(R"({"protocolVersion":1,"objectId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60001",)"
                                  R"("kind":"task","schemaVersion":1,"baseRevision":2,"revision":4,"keyEpoch":1,)"
                                  R"("deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f6bbbb",)"
                                  R"("modifiedAt":"2026-01-01T00:00:00Z","deleted":true})"))}));
  }
  // The row does hold a local document, '{}', yet localDocument is null and documentsLoaded is
  // false: the list leaves documents out, and null here does not mean that none is stored.
  EXPECT_EQ(app_->call("list_sync_conflicts", R"({"expectedAuthGeneration":1})"),
            R"(ok:[{"id":1,"objectId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60001","kind":"task","localRevision":3,)"
            R"("remoteRevision":4,"localDocument":null,"localSnapshotSha256":null,"remoteDocument":null,)"
            R"("remoteDeleted":true,"documentsLoaded":false,"createdAt":"2026-01-01T00:00:00Z"}])");
}

}  // namespace
}  // namespace orlix::sync::testing
