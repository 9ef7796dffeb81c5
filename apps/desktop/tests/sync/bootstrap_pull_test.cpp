// The bootstrap of a device that never pulled, against the fake sync service: the download into the spool,
// page by page with retries for want of service, the replay in kind order, and what survives each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sync/engine/bootstrap_pull.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/pull_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::PullSummary;
using namespace std::chrono_literals;

class BootstrapPullTest : public PullTest {
 protected:
  engine::EngineResult<PullSummary> bootstrap() { return engine::bootstrap_pull_and_apply(context(), key(), 1); }
  std::filesystem::path spool_folder() { return engine::bootstrap_spool_directory(context().data_folder, kOwner); }
  std::optional<engine::BootstrapSpoolManifest> manifest() {
    auto stored = state_of("bootstrap_spool_manifest_v1");
    return stored ? engine::BootstrapSpoolManifest::parse(*stored) : std::nullopt;
  }
  // Tasks whose project comes last, in a later page: the task lands in the project only when projects are
  // replayed first.
  std::string tasks_in_the_project() { return scalar("SELECT COUNT(*) FROM tasks WHERE project_id IS NOT NULL"); }
};

TEST_F(BootstrapPullTest, AHistoryIsSpooledWholeThenReplayedInKindOrder) {
  feed_tasks(249);
  feed_project();
  auto pulled = bootstrap();
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(*pulled, (PullSummary{.pulled = 250, .caught_up = true}));
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{0, 100, 200}));
  EXPECT_EQ(tasks(), "249");
  EXPECT_EQ(tasks_in_the_project(), "249");
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{250}));
  EXPECT_EQ(state_of("pull_cursor"), "250");
  EXPECT_EQ(state_of("bootstrap_spool_manifest_v1"), "");
  EXPECT_FALSE(std::filesystem::exists(spool_folder()));
}

// Ten pages per call, then ten replay batches per call: 1,500 changes take three calls.
TEST_F(BootstrapPullTest, ALongHistoryTakesSeveralCalls) {
  feed_tasks(1499);
  feed_project();
  auto first = bootstrap();
  ASSERT_TRUE(first) << first.error().code();
  EXPECT_EQ(*first, (PullSummary{.pulled = 1000, .caught_up = false}));
  EXPECT_EQ(tasks(), "0");
  EXPECT_EQ(manifest()->cursor, 1000);
  EXPECT_FALSE(manifest()->complete);

  auto second = bootstrap();
  ASSERT_TRUE(second) << second.error().code();
  EXPECT_EQ(*second, (PullSummary{.pulled = 500, .caught_up = false}));
  EXPECT_EQ(pulled_after().size(), 15u);
  EXPECT_TRUE(manifest()->complete);
  EXPECT_EQ(tasks(), "900");  // the project's batch, then nine batches of tasks
  EXPECT_TRUE(acknowledged().empty());

  auto third = bootstrap();
  ASSERT_TRUE(third) << third.error().code();
  EXPECT_EQ(*third, (PullSummary{.pulled = 1500, .caught_up = true}));
  EXPECT_EQ(pulled_after().size(), 15u);
  EXPECT_EQ(tasks_in_the_project(), "1499");
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{1500}));
}

TEST_F(BootstrapPullTest, AnEmptyRealmCompletesAtOnce) {
  auto pulled = bootstrap();
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(*pulled, (PullSummary{.caught_up = true}));
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{0}));
  EXPECT_FALSE(std::filesystem::exists(spool_folder()));
}

// A refused page leaves the spool as the page before left it; the next call asks for the same page.
TEST_F(BootstrapPullTest, ARefusedPageKeepsTheSpoolOfThePagesBefore) {
  feed_tasks(150);
  const auto feed = sync_.feed(kServiceAccount);
  const std::vector<CursorEnvelope> first(feed.begin(), feed.begin() + 100);
  struct Case {
    const char* name;
    std::vector<CursorEnvelope> changes;
    std::int64_t next_cursor;
    bool has_more;
  };
  std::vector<CursorEnvelope> repeated(feed.begin() + 100, feed.begin() + 102);
  repeated[1].cursor = repeated[0].cursor;
  const Case cases[] = {
      {"cursors repeating", repeated, repeated[1].cursor, false},
      {"next cursor not the last change's", {feed[100]}, 150, false},
      {"empty page announcing more", {}, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.script("POST", "/pull", page_reply(first, 100, true));
    sync_.script("POST", "/pull", page_reply(c.changes, c.next_cursor, c.has_more));
    set_state("bootstrap_spool_manifest_v1", "");  // each case starts a fresh spool
    auto pulled = bootstrap();
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().code(), "invalid_response");
    EXPECT_EQ(manifest()->cursor, 100);
    EXPECT_EQ(manifest()->change_count, 100u);
  }
  const std::size_t asked = pulled_after().size();
  auto resumed = bootstrap();
  ASSERT_TRUE(resumed) << resumed.error().code();
  EXPECT_EQ(pulled_after()[asked], 100);
  EXPECT_EQ(*resumed, (PullSummary{.pulled = 150, .caught_up = true}));
  EXPECT_EQ(tasks(), "150");
}

// Failures for want of service are asked again after 250 ms, 1 s and 4 s on the engine's clock; a fourth
// failure ends the call, and other failures end it at once.
TEST_F(BootstrapPullTest, APageRequestIsRetriedForWantOfService) {
  struct Case {
    const char* name;
    std::vector<net::testing::TestHttpReply> failures;
    std::vector<std::int64_t> waits_ms;
    const char* outcome;
  };
  const auto unavailable = json_reply(503, "{}");
  auto limited = [](const char* seconds) {
    auto reply = json_reply(429, "{}");
    reply.headers.emplace_back("Retry-After", seconds);
    return reply;
  };
  const Case cases[] = {
      {"unavailable three times", {unavailable, unavailable, unavailable}, {250, 1000, 4000}, "ok"},
      {"unavailable four times", {unavailable, unavailable, unavailable, unavailable}, {250, 1000, 4000},
       "service_unavailable"},
      {"rate limited for 60 s", {limited("60")}, {5000}, "ok"},
      {"rate limited for 0 s", {limited("0")}, {1000}, "ok"},
      {"rate limited for 2 s", {limited("2")}, {2000}, "ok"},
      {"rate limited for 3 s in white space", {limited(" 3\t ")}, {3000}, "ok"},
      {"revoked", {json_reply(403, R"({"error":"sync_device_revoked"})")}, {}, "device_revoked"},
  };
  feed_tasks(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_state("bootstrap_spool_manifest_v1", "");
    const auto before = steady_clock_.sleeps_ms().size();
    for (const auto& failure : c.failures) sync_.script("POST", "/pull", failure);
    auto pulled = bootstrap();
    EXPECT_EQ(pulled ? std::string("ok") : std::string(pulled.error().code()), c.outcome);
    const auto sleeps = steady_clock_.sleeps_ms();
    EXPECT_EQ(std::vector<std::int64_t>(sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end()),
              c.waits_ms);
  }
}

// The wait before a retry holds the cycle, so a shutdown ends it at once: the call ends with the failure and
// no retry goes out.
TEST_F(BootstrapPullTest, AShutdownDuringARetryWaitEndsTheCallWithTheFailure) {
  feed_tasks(1);
  auto limited = json_reply(429, "{}");
  limited.headers.emplace_back("Retry-After", "5");
  sync_.script("POST", "/pull", limited);
  const auto pulls_before = requests_to("POST", "/pull");
  steady_clock_.on_sleep = [this] { app_->runtime.shutdown(); };
  auto pulled = bootstrap();
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().code(), "rate_limited");
  EXPECT_EQ(steady_clock_.sleeps_ms(), (std::vector<std::int64_t>{5000}));
  EXPECT_EQ(requests_to("POST", "/pull") - pulls_before, 1u);
}

TEST_F(BootstrapPullTest, ADroppedConnectionIsRetriedAsOffline) {
  feed_tasks(1);
  const std::string page = json::to_text(PullResponse{1, sync_.feed(kServiceAccount), 1, false});
  int attempts = 0;
  sync_.server().stream_sized("POST", "/api/v1/sync/pull", {.status = 200, .headers = {{"Content-Type", "application/json"}}},
                              page.size(), [&](const net::testing::RecordedHttpRequest&, net::testing::TestChunkWriter& out) {
                                if (++attempts <= 3) {
                                  out.write(page.substr(0, page.size() / 2));
                                  out.drop();
                                } else {
                                  out.write(page);
                                }
                              });
  auto pulled = bootstrap();
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(steady_clock_.sleeps_ms(), (std::vector<std::int64_t>{250, 1000, 4000}));
  EXPECT_EQ(tasks(), "1");
}

// A process stopped in the middle of a page leaves bytes past the saved lengths: the next call cuts them and
// asks for that page again, so nothing is spooled twice.
TEST_F(BootstrapPullTest, BytesOfAPageCutShortAreDroppedAndThePageFetchedAgain) {
  feed_tasks(3);
  {
    auto spool = engine::BootstrapSpool::open(context(), key(), 1);
    ASSERT_TRUE(spool);
    for (const auto& change : sync_.feed(kServiceAccount)) ASSERT_TRUE(spool->append_change(change));
    ASSERT_TRUE(spool->sync_dirty_buckets());
  }  // stopped before the manifest was saved
  ASSERT_GT(std::filesystem::file_size(spool_folder() / "bucket-2.bin"), 0u);
  auto pulled = bootstrap();
  ASSERT_TRUE(pulled) << pulled.error().code();
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(*pulled, (PullSummary{.pulled = 3, .caught_up = true}));
  EXPECT_EQ(tasks(), "3");
}

// A record that no longer reads discards the whole spool with the database error; the next call starts from 0.
TEST_F(BootstrapPullTest, ADamagedRecordDiscardsTheSpool) {
  feed_tasks(3);
  {
    auto spool = engine::BootstrapSpool::open(context(), key(), 1);
    ASSERT_TRUE(spool);
    for (const auto& change : sync_.feed(kServiceAccount)) ASSERT_TRUE(spool->append_change(change));
    ASSERT_TRUE(spool->sync_dirty_buckets());
    spool->manifest().cursor = 3;
    spool->manifest().complete = true;
    ASSERT_TRUE(spool->save_manifest());
  }
  {
    std::fstream bucket(spool_folder() / "bucket-2.bin", std::ios::in | std::ios::out | std::ios::binary);
    bucket.seekp(4);
    bucket.put('x');  // the first record's JSON no longer opens with '{'
  }
  auto pulled = bootstrap();
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().code(), "database");
  EXPECT_TRUE(pulled_after().empty());
  EXPECT_EQ(state_of("bootstrap_spool_manifest_v1"), "");
  EXPECT_FALSE(std::filesystem::exists(spool_folder()));

  auto again = bootstrap();
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(tasks(), "3");
}

// One envelope that does not open refuses its page before anything of it is spooled, and the bootstrap meets
// the same envelope again next time: such a page is never acknowledged.
TEST_F(BootstrapPullTest, AnEnvelopeThatDoesNotOpenIsRefusedEveryTime) {
  feed_tasks(2);
  auto spoiled = task_change(9, 0).envelope;
  spoiled.payload.ciphertext = task_change(10, 0).envelope.payload.ciphertext;
  sync_.append_change(kServiceAccount, spoiled);
  for (int run = 0; run < 2; ++run) {
    auto pulled = bootstrap();
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().code(), "invalid_response");
    ASSERT_TRUE(manifest());
    EXPECT_EQ(manifest()->change_count, 0u);
  }
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{0, 0}));
  EXPECT_TRUE(acknowledged().empty());
  EXPECT_EQ(state_of("pull_cursor"), std::nullopt);
}

// One way a change's bytes can be flipped on the way.
struct FlippedBytes {
  const char* name;
  void (*spoil)(SyncEnvelope&);
};

void flip_middle(std::string& text) { text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A'; }

class ForgedBootstrapPageTest : public BootstrapPullTest, public ::testing::WithParamInterface<FlippedBytes> {};

// A change whose bytes were flipped refuses its page at once: nothing of that page is spooled or counted as
// pulled, the pages before it stay spooled, and nothing is applied or acknowledged. The change sits on the
// third of eleven pages, so a download that counted pages before checking them would answer 1000 pulled.
TEST_P(ForgedBootstrapPageTest, RefusesItsPageBeforeItCounts) {
  feed_tasks(250);
  auto forged = task_change(++fed_, 0).envelope;
  GetParam().spoil(forged);
  sync_.append_change(kServiceAccount, forged);
  feed_tasks(800);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto pulled = bootstrap();
    ASSERT_FALSE(pulled) << pulled->pulled;
    EXPECT_EQ(pulled.error().code(), "invalid_response");
    auto spooled = manifest();
    ASSERT_TRUE(spooled);
    EXPECT_EQ(spooled->cursor, 200);
    EXPECT_EQ(spooled->change_count, 200u);
  }
  EXPECT_EQ(pulled_after(), (std::vector<std::int64_t>{0, 100, 200, 200}));
  EXPECT_EQ(tasks(), "0");
  EXPECT_TRUE(acknowledged().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Flips, ForgedBootstrapPageTest,
    ::testing::Values(
        FlippedBytes{"Ciphertext", [](SyncEnvelope& e) { flip_middle(e.payload.ciphertext); }},
        FlippedBytes{"Nonce", [](SyncEnvelope& e) { flip_middle(e.payload.nonce); }},
        FlippedBytes{"CiphertextDigest", [](SyncEnvelope& e) { flip_middle(e.payload.ciphertext_sha256); }},
        FlippedBytes{"HeaderTime", [](SyncEnvelope& e) { e.header.modified_at += std::chrono::seconds(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed acknowledgement keeps the replayed spool: the next call asks for no page, applies nothing, and only
// acknowledges and removes.
TEST_F(BootstrapPullTest, AFailedAcknowledgementIsRepeatedAlone) {
  feed_tasks(3);
  sync_.script("POST", "/ack", json_reply(503, "{}"));
  auto failed = bootstrap();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "service_unavailable");
  EXPECT_TRUE(manifest()->complete);
  EXPECT_EQ(manifest()->replay_offsets, manifest()->bucket_lengths);

  auto finished = bootstrap();
  ASSERT_TRUE(finished) << finished.error().code();
  EXPECT_EQ(*finished, (PullSummary{.pulled = 3, .caught_up = true}));
  EXPECT_EQ(pulled_after().size(), 1u);
  EXPECT_EQ(acknowledged(), (std::vector<std::int64_t>{3, 3}));
  EXPECT_FALSE(std::filesystem::exists(spool_folder()));
}

TEST(BootstrapRetryWait, FollowsTheErrorKind) {
  using K = SyncApiError::Kind;
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError(K::TemporarilyUnavailable), 0), 250ms);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError::network(NetworkErrorKind::Timeout), 1), 1000ms);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError::network(NetworkErrorKind::Offline), 2), 4000ms);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError::rate_limited(60), 0), 5000ms);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError::rate_limited(0), 2), 1000ms);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError(K::InvalidResponse), 0), std::nullopt);
  EXPECT_EQ(engine::bootstrap_retry_wait(SyncApiError(K::Conflict), 0), std::nullopt);
}

}  // namespace
}  // namespace orlix::sync::testing
