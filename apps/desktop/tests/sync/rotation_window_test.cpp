// A revocation while the other devices keep syncing. A (the owner) revokes B; its command pulls, sees the
// account in step and then asks the service for the revocation. A change pushed between that pull and the
// revocation (an edit of a note, by C or by B itself, or a note made on C) goes in under the old key: A still
// holds it after the rotation, the rotation finishes, and C and a new device D that take the new code hold it
// too, with nothing pending and no conflict anywhere.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "orlix/net/testing/test_gate.h"
#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

using Rows = std::vector<std::string>;

enum class Pusher { B, C };
enum class Change { RetitleNote, NewNote };

struct WindowCase {
  const char* name;
  Pusher pusher;
  Change change;
  Rows titles_after;
};

const WindowCase kWindowCases[] = {
    {"CRetitlesANote", Pusher::C, Change::RetitleNote, {"Berth schedule", "Harbour crane review, from the quay"}},
    {"TheRevokedDeviceRetitlesANote", Pusher::B, Change::RetitleNote,
     {"Berth schedule", "Harbour crane review, from the quay"}},
    {"CMakesANote", Pusher::C, Change::NewNote, {"Berth schedule", "Harbour crane review", "Quay lighting plan"}},
};

class RotationWindowTest : public FourSyncDevicesTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  static Rows titles(TestApp& device) { return rows(device, "SELECT title FROM notes ORDER BY title"); }
  static Rows open_conflicts(TestApp& device) {
    return rows(device, "SELECT COUNT(*) FROM sync_conflicts WHERE status = 'open'");
  }

  TestApp& pusher() { return GetParam().pusher == Pusher::B ? *b_ : *c_; }
  void change_on_pusher() {
    if (GetParam().change == Change::NewNote) {
      make_note(pusher(), 100, "Quay lighting plan");
    } else {
      exec(pusher(), "UPDATE notes SET title = 'Harbour crane review, from the quay' "
                     "WHERE title = 'Harbour crane review'");
    }
  }
};

TEST_P(RotationWindowTest, AChangePushedJustBeforeTheRevocationReachesEveryDeviceOfTheNewKey) {
  for (TestApp* device : {a_.get(), b_.get(), c_.get()}) switch_on(*device);
  make_note(*a_, 1, "Harbour crane review");
  make_note(*a_, 2, "Berth schedule");
  synced(*a_);
  synced(*b_);
  synced(*c_);
  ASSERT_EQ(titles(*c_), (Rows{"Berth schedule", "Harbour crane review"}));

  // The revocation request waits at the service while the other device's change goes in under the old key.
  net::testing::TestGate& revocation = sync_.hold("DELETE", "/devices/" + device_id(*b_));
  auto revoking = std::async(std::launch::async,
                             [this] { return call(*a_, "revoke_sync_device", revoke_args(device_id(*b_))); });
  revocation.wait_reached();
  change_on_pusher();
  EXPECT_EQ(synced(pusher()).pushed, 1u);
  revocation.open();
  const RevokeDeviceReply reply = revoke_reply(revoking.get());

  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
  const SyncSummary owner = synced(*a_);
  EXPECT_EQ(owner.pending, 0u);
  EXPECT_EQ(owner.conflicts, 0u);
  EXPECT_EQ(titles(*a_), GetParam().titles_after);
  EXPECT_EQ(open_conflicts(*a_), Rows{"0"});

  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    const SyncSummary summary = import_code_and_sync(*device, reply.recovery_code);
    EXPECT_EQ(summary.pending, 0u);
    EXPECT_EQ(summary.conflicts, 0u);
    EXPECT_EQ(titles(*device), GetParam().titles_after);
    EXPECT_EQ(open_conflicts(*device), Rows{"0"});
  }
  // Nothing is left over for the owner either once the others synced under the new key.
  const SyncSummary again = synced(*a_);
  EXPECT_EQ(again.pending + again.conflicts, 0u);
  EXPECT_EQ(titles(*a_), GetParam().titles_after);
}

INSTANTIATE_TEST_SUITE_P(Window, RotationWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
