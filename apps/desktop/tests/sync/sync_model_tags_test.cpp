// A tag the model proposes is stored on the device that analysed the note as every device that receives the
// note stores it, however long or padded the model made it: the tag rows of the two devices are the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enrichment/ai_note_tags.h"
#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

using Rows = std::vector<std::string>;

class SyncModelTagsTest : public TwoSyncDevicesTest {
 protected:
  static Rows note_tags(TestApp& device) {
    return rows(device,
                "SELECT tags.name FROM tags JOIN note_tags ON note_tags.tag_id = tags.id ORDER BY tags.name");
  }
};

TEST_F(SyncModelTagsTest, AModelsOverlongTagNameEndsTheSameOnBothDevices) {
  switch_on(*a_);
  switch_on(*b_);
  make_note(*a_, 1, "Harbour crane review");
  const std::vector<ai::Tag> proposed{
      {.name = std::string(3000, 'k'), .confidence = 0.9F},
      // Cut at 80 characters this one ends in a space, which a receiver trims.
      {.name = std::string(79, 'm') + " and more", .confidence = 0.9F},
      {.name = "  padded  ", .confidence = 0.9F},
  };
  {
    auto conn = a_->handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    const auto counts = enrichment::sync_ai_note_tags(**conn, db::TagRepository(), 1, proposed);
    ASSERT_EQ(counts.linked, 3u);
  }
  const Rows expected{std::string(80, 'k'), std::string(79, 'm'), "padded"};
  ASSERT_EQ(note_tags(*a_), expected);

  synced(*a_);
  synced(*b_);
  EXPECT_EQ(note_tags(*b_), note_tags(*a_));
  // A's next run finds nothing to send: what it holds is what it sent.
  EXPECT_EQ(synced(*a_).pushed, 0u);
}

}  // namespace
}  // namespace orlix::sync::testing
