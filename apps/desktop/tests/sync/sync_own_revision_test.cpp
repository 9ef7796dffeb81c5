// A device's own change is never its conflict: when the service carried out a push whose reply the device
// never read, and the note is edited again before the next run, the next run finds its own earlier revision
// in the feed, puts the new edit on top of it and sends it. Two devices that edit one note concurrently still
// meet as a conflict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

using Rows = std::vector<std::string>;

class SyncOwnRevisionTest : public TwoSyncDevicesTest {
 protected:
  // Sync on at both, and one meeting note made at A that both hold.
  void SetUp() override {
    switch_on(*a_);
    switch_on(*b_);
    make_note(*a_, 1, "Harbour crane review");
    synced(*a_);
    synced(*b_);
    ASSERT_EQ(rows(*b_, "SELECT title FROM notes"), Rows{"Harbour crane review"});
  }

  static void rename(TestApp& device, const std::string& title) {
    exec(device, "UPDATE notes SET title = ?", {db::SqlValue(title)});
  }
  // A renames the note and syncs; the service carries the push out but A cannot read its reply.
  void rename_on_a_losing_the_reply(const std::string& title) {
    rename(*a_, title);
    sync_.cut_replies("POST", "/push", 1);
    EXPECT_EQ(a_->call("sync_now", kSyncNowArgs), "err:invalid_response");
    ASSERT_EQ(rows(*a_, "SELECT COUNT(*) FROM sync_outbox"), Rows{"1"}) << "A never learnt that it was applied";
  }
  static Rows open_conflicts(TestApp& device) {
    return rows(device, "SELECT COUNT(*) FROM sync_conflicts WHERE status = 'open'");
  }
};

TEST_F(SyncOwnRevisionTest, AnEditAfterAPushWhoseReplyWasLostGoesOutOverIt) {
  rename_on_a_losing_the_reply("Crane review, first pass");
  rename(*a_, "Crane review, second pass");

  const SyncSummary after = synced(*a_);
  EXPECT_EQ(after.conflicts, 0u);
  EXPECT_EQ(after.pending, 0u);
  EXPECT_EQ(open_conflicts(*a_), Rows{"0"});
  EXPECT_EQ(rows(*a_, "SELECT COUNT(*) FROM sync_outbox"), Rows{"0"});

  EXPECT_EQ(synced(*b_).conflicts, 0u);
  EXPECT_EQ(rows(*b_, "SELECT title FROM notes"), Rows{"Crane review, second pass"});
  EXPECT_EQ(open_conflicts(*b_), Rows{"0"});
  // A's next run holds nothing more to send or to decide.
  const SyncSummary again = synced(*a_);
  EXPECT_EQ(again.pushed + again.conflicts + again.pending, 0u);
}

TEST_F(SyncOwnRevisionTest, AnotherDevicesEditAfterTheLostReplyIsStillAConflict) {
  rename_on_a_losing_the_reply("Crane review (from A)");
  // B takes A's applied revision and renames the note on top of it before A syncs again.
  synced(*b_);
  ASSERT_EQ(rows(*b_, "SELECT title FROM notes"), Rows{"Crane review (from A)"});
  rename(*b_, "Crane review (from B)");
  synced(*b_);
  rename(*a_, "Crane review (A again)");

  EXPECT_EQ(synced(*a_).conflicts, 1u);
  EXPECT_EQ(open_conflicts(*a_), Rows{"1"});
  EXPECT_EQ(rows(*a_, "SELECT title FROM notes"), Rows{"Crane review (A again)"});
  EXPECT_EQ(rows(*b_, "SELECT title FROM notes"), Rows{"Crane review (from B)"});
}

}  // namespace
}  // namespace orlix::sync::testing
