// A revocation whose window change meets an unsent edit. A revokes B; while the request waits at the service,
// another device (B itself, or C) retitles a note under the old key and A edits the same note without sending
// it. A's run after the revocation pulls the retitle under the old key and shows the conflict; A takes the
// remote version. The rotation then finishes with every object under the new key, and A, C and a new device D
// of the new key all hold the retitle, with nothing pending and no conflict. The same question answered on C,
// which keeps its own edit over B's window retitle before it has the new key, is asked once: the owner's
// re-seal of B's version is no second conflict, and C's version reaches every device of the new key.
#include <gtest/gtest.h>

#include <string>

#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

constexpr const char* kWindowTitle = "Harbour crane review, from the quay";

enum class WindowAuthor { B, C };

struct WindowConflictCase {
  const char* name;
  WindowAuthor author;
};

const WindowConflictCase kWindowConflictCases[] = {
    {"TheRevokedDeviceRetitled", WindowAuthor::B},
    {"CRetitled", WindowAuthor::C},
};

class WindowConflictDevices : public FourSyncDevicesTest {
 protected:
  // Every change the service holds is sealed at `epoch`.
  void expect_feed_sealed_at(std::uint32_t epoch) {
    const auto feed = sync_.feed(kServiceAccount);
    ASSERT_FALSE(feed.empty());
    for (const auto& change : feed) {
      EXPECT_EQ(change.envelope.header.key_epoch, epoch)
          << json::enum_name(change.envelope.header.kind) << " " << change.envelope.header.object_id;
    }
  }
};

class RotationWindowConflictTest : public WindowConflictDevices,
                                   public ::testing::WithParamInterface<WindowConflictCase> {
 protected:
  TestApp& author() { return GetParam().author == WindowAuthor::B ? *b_ : *c_; }

  // Resolves A's one open conflict with "use_remote", with the snapshot get_sync_conflict showed; the reply.
  std::string use_remote_on_a() {
    const Rows open = rows(*a_, "SELECT id FROM sync_conflicts WHERE status = 'open'");
    EXPECT_EQ(open.size(), 1u);
    if (open.size() != 1) return {};
    const std::string shown =
        call(*a_, "get_sync_conflict", R"({"conflictId":)" + open[0] + R"(,"expectedAuthGeneration":1})");
    EXPECT_TRUE(shown.starts_with("ok:")) << shown;
    auto view = json::parse_value(shown.substr(std::min<std::size_t>(3, shown.size())));
    if (!view) return shown;
    EXPECT_EQ((*view)["remoteDocument"]["title"], kWindowTitle);
    return call(*a_, "resolve_sync_conflict",
                R"({"conflictId":)" + open[0] + R"(,"strategy":"use_remote","expectedLocalSnapshotSha256":")" +
                    (*view)["localSnapshotSha256"].get<std::string>() + R"(","expectedAuthGeneration":1})");
  }
};

TEST_P(RotationWindowConflictTest, TheRemoteVersionTakenByTheOwnerEndsUnderTheNewKeyOnEveryDevice) {
  three_devices_hold_two_notes();
  const RevokeDeviceReply reply = revoke_b_while([this] {
    exec(author(), std::string("UPDATE notes SET title = '") + kWindowTitle + "' WHERE title = 'Harbour crane review'");
    EXPECT_EQ(synced(author()).pushed, 1u);
    exec(*a_, "UPDATE notes SET title = 'Harbour crane review, A draft' WHERE title = 'Harbour crane review'");
  });
  ASSERT_EQ(open_conflicts(*a_), Rows{"1"}) << "A's run after the request pulled the retitle under the old key";

  const std::string resolved = use_remote_on_a();
  EXPECT_TRUE(resolved.starts_with(R"(ok:{"sync":{)")) << resolved;
  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
  expect_feed_sealed_at(2);

  const Rows expected{"Berth schedule", kWindowTitle};
  expect_settled(*a_, synced(*a_), expected);
  expect_new_key_devices_settle(reply.recovery_code, expected);
  const SyncSummary again = synced(*a_);
  EXPECT_EQ(again.pending + again.conflicts, 0u);
  EXPECT_EQ(titles(*a_), expected);
}

INSTANTIATE_TEST_SUITE_P(WindowConflict, RotationWindowConflictTest, ::testing::ValuesIn(kWindowConflictCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RotationWindowKeptVersionTest : public WindowConflictDevices {};

TEST_F(RotationWindowKeptVersionTest, AVersionKeptOverTheWindowsVersionIsNotAskedForAgainAfterTheOwnersReseal) {
  three_devices_hold_two_notes();
  const RevokeDeviceReply reply = revoke_b_while([this] {
    exec(*b_, "UPDATE notes SET title = 'Harbour crane review, by B' WHERE title = 'Harbour crane review'");
    EXPECT_EQ(synced(*b_).pushed, 1u);
    exec(*c_, "UPDATE notes SET title = 'Harbour crane review, by C' WHERE title = 'Harbour crane review'");
    EXPECT_EQ(synced(*c_).conflicts, 1u) << "C's run pulls B's retitle over its unsent one";
  });
  const Rows open = rows(*c_, "SELECT id FROM sync_conflicts WHERE status = 'open'");
  ASSERT_EQ(open.size(), 1u);

  // C keeps its version before it has the new key: its follow-up run needs the new code first.
  EXPECT_EQ(call(*c_, "resolve_sync_conflict",
                 R"({"conflictId":)" + open[0] + R"(,"strategy":"keep_local","expectedAuthGeneration":1})"),
            R"(ok:{"sync":null,"syncErrorCode":"recovery_required"})");
  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
  ASSERT_EQ(rows(*a_, "SELECT title FROM notes WHERE title LIKE 'Harbour%'"), Rows{"Harbour crane review, by B"})
      << "the owner sealed B's version again under the new key";

  const Rows expected{"Berth schedule", "Harbour crane review, by C"};
  expect_settled(*c_, import_code_and_sync(*c_, reply.recovery_code), expected);
  EXPECT_EQ(rows(*c_, "SELECT status FROM sync_conflicts"), Rows{"resolved_local"}) << "the question was asked once";
  expect_settled(*a_, synced(*a_), expected);
  SCOPED_TRACE("D");
  expect_settled(*d_, import_code_and_sync(*d_, reply.recovery_code), expected);
  expect_feed_sealed_at(2);
  for (TestApp* device : {a_.get(), c_.get()}) {
    const SyncSummary again = synced(*device);
    EXPECT_EQ(again.pending + again.conflicts, 0u);
    EXPECT_EQ(titles(*device), expected);
    EXPECT_EQ(open_conflicts(*device), Rows{"0"});
  }
}

}  // namespace
}  // namespace orlix::sync::testing
