// A note's project that reaches the other device a page after the note, end to end with two `orlix-cli
// session` devices of one account: A files a note under a new project, makes 150 more notes and renames the
// project, so that the note and its project arrive on different pages of B's pull. The note keeps its project
// on both devices through the runs that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync_cli_devices.h"

namespace orlix::testing {
namespace {

class SyncReferenceSession : public TwoSyncCliDevices {};

TEST_F(SyncReferenceSession, ANotesProjectOnALaterPageStaysOnBothDevices) {
  a_.start();
  b_.start();
  ASSERT_FALSE(share_sync_key().empty());
  a_.make_note(1, "Seed", "A first note");
  a_.sync_now();
  b_.sync_now();

  a_.exec("INSERT INTO projects (user_id, owner_key, name, created_at, updated_at) VALUES (?, ?, 'Harbour', "
          "'2023-11-10T09:00:00+00:00', '2023-11-10T09:00:00+00:00')",
          {db::SqlValue(a_.user_id()), db::SqlValue(std::string(kSyncCliOwner))});
  a_.make_note(2, "Crane review", "The harbour crane budget was approved");
  a_.exec("UPDATE notes SET project_id = (SELECT id FROM projects) WHERE id = 2");
  for (int id = 3; id < 153; ++id) {
    a_.make_note(id, "Note " + std::to_string(id), "Words of note " + std::to_string(id));
  }
  a_.sync_now();
  a_.exec("UPDATE projects SET name = 'Harbour works', updated_at = '2023-11-11T09:00:00+00:00'");
  a_.sync_now();

  b_.sync_now();
  b_.sync_now();
  a_.sync_now();
  const std::string filed = "SELECT COALESCE(p.name, 'none') FROM notes n LEFT JOIN projects p ON p.id = n.project_id "
                            "WHERE n.title = 'Crane review'";
  EXPECT_EQ(a_.rows(filed), std::vector<std::string>{"Harbour works"});
  EXPECT_EQ(b_.rows(filed), std::vector<std::string>{"Harbour works"});
  EXPECT_EQ(b_.rows("SELECT COUNT(*) FROM notes"), std::vector<std::string>{"152"});
  a_.stop();
  b_.stop();
}

}  // namespace
}  // namespace orlix::testing
