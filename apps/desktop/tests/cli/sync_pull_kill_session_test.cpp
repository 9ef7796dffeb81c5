// A device killed in the middle of a pull, end to end with two `orlix-cli session` devices of one account: B's
// process dies with SIGKILL after it applied the first page of A's 150 notes and while it asks for the second,
// before the service heard of any of it. The page it applied stays applied with the cursor past it, and the
// next session goes on from there: nothing is lost, nothing is held twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "orlix/sync/pull_response.h"
#include "sync_cli_devices.h"

namespace orlix::testing {
namespace {

class SyncPullKillSession : public TwoSyncCliDevices {
 protected:
  // The afterCursor of every pull request received so far, in order.
  std::vector<std::int64_t> pulled_after() const {
    std::vector<std::int64_t> out;
    for (const auto& r : sync_.requests()) {
      if (r.method == "POST" && r.path == "/api/v1/sync/pull") {
        out.push_back(json::from_text<sync::PullRequest>(r.body)->after_cursor);
      }
    }
    return out;
  }
  std::int64_t acknowledged_by_b() {
    const auto device = sync_.device(std::string(kSyncCliAccount), b_.state("device_id"));
    return device ? device->ack_cursor : -1;
  }
};

TEST_F(SyncPullKillSession, APageAppliedBeforeTheProcessIsKilledIsHeldOnce) {
  a_.start();
  b_.start();
  ASSERT_FALSE(share_sync_key().empty());
  a_.make_note(1, "Seed", "A first note");
  a_.sync_now();
  b_.sync_now();  // B's first download; its pulls go on from its cursor after this
  const std::int64_t before = std::stoll(b_.state("pull_cursor"));
  for (int id = 2; id < 152; ++id) {
    a_.make_note(id, "Note " + std::to_string(id), "Words of note " + std::to_string(id));
  }
  a_.sync_now();
  const std::int64_t acknowledged_before = acknowledged_by_b();

  auto& second_page = sync_.hold("POST", "/pull", 1);
  // B's own loop may be the one that pulls: whichever run it is, the process dies at the second page.
  auto answer = std::async(std::launch::async, [this] {
    return b_.call_when_free("sync_now", R"({"expectedAuthGeneration":1})");
  });
  second_page.wait_reached();
  b_.kill();
  second_page.open();
  EXPECT_FALSE(answer.get().starts_with("ok:"));

  EXPECT_EQ(b_.rows("SELECT COUNT(*) FROM notes"), std::vector<std::string>{"101"});
  EXPECT_EQ(b_.state("pull_cursor"), std::to_string(before + 100));
  EXPECT_EQ(acknowledged_by_b(), acknowledged_before) << "the service was not told of the page";

  const std::size_t pulls_before_restart = pulled_after().size();
  b_.start();
  b_.sync_now();
  const std::vector<std::int64_t> pulls = pulled_after();
  ASSERT_GT(pulls.size(), pulls_before_restart);
  EXPECT_EQ(pulls[pulls_before_restart], before + 100) << "the next session asks for what follows the page";
  EXPECT_EQ(b_.rows("SELECT COUNT(*), COUNT(DISTINCT title) FROM notes"), std::vector<std::string>{"151|151"});
  EXPECT_EQ(acknowledged_by_b(), before + 150);
  a_.sync_now();
  const char* notes = "SELECT title FROM notes ORDER BY title";
  EXPECT_EQ(b_.rows(notes), a_.rows(notes));
  a_.stop();
  b_.stop();
}

}  // namespace
}  // namespace orlix::testing
