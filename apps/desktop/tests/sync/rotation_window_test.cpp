// A revocation while the other devices keep syncing. A (the owner) revokes B; its command pulls, sees the
// account in step and then asks the service for the revocation. A change pushed between that pull and the
// revocation (an edit of a note, by C or by B itself, or a note made on C) goes in under the old key: A still
// holds it after the rotation, the rotation finishes, and C and a new device D that take the new code hold it
// too, with nothing pending and no conflict anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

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
  three_devices_hold_two_notes();
  ASSERT_EQ(titles(*c_), (Rows{"Berth schedule", "Harbour crane review"}));

  // The revocation request waits at the service while the other device's change goes in under the old key.
  const RevokeDeviceReply reply = revoke_b_while([this] {
    change_on_pusher();
    EXPECT_EQ(synced(pusher()).pushed, 1u);
  });

  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
  expect_settled(*a_, synced(*a_), GetParam().titles_after);
  expect_new_key_devices_settle(reply.recovery_code, GetParam().titles_after);
  // Nothing is left over for the owner either once the others synced under the new key.
  const SyncSummary again = synced(*a_);
  EXPECT_EQ(again.pending + again.conflicts, 0u);
  EXPECT_EQ(titles(*a_), GetParam().titles_after);
}

INSTANTIATE_TEST_SUITE_P(Window, RotationWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
