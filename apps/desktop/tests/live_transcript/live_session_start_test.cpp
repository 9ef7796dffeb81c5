// The slot and the start race together, as a manager uses them, on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live_transcript/live_session_slot.h"
#include "live_transcript/live_task.h"
#include "live_transcript/owned_tasks.h"
#include "live_transcript/start_race.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::live_transcript {
namespace {

using namespace std::chrono_literals;
using time::testing::ManualSteadyClock;

const LiveSlotTexts kTexts{.startup_cancelled = "Test session startup was cancelled",
                           .already_active = "Test session already active",
                           .became_active_in_startup = "Test session became active during startup"};
const StartRaceTexts kRaceTexts{.cancelled = "Test session startup was cancelled",
                                .timed_out = "Test startup timed out",
                                .discarded_log = "Discarding test session",
                                .log_target = "orlix_live_test"};

// A provider session that counts how many of its kind are alive.
struct FakeSession {
  explicit FakeSession(std::shared_ptr<int> alive, std::string id = "s") : alive(std::move(alive)), id(std::move(id)) {
    ++*this->alive;
  }
  FakeSession(FakeSession&& o) noexcept : alive(std::move(o.alive)), id(std::move(o.id)) {}
  ~FakeSession() {
    if (alive) --*alive;
  }
  std::shared_ptr<int> alive;
  std::string id;
};

// Threads standing in for the blocking pool, joined by join_all() or when the test ends.
class ThreadSpawner {
 public:
  ~ThreadSpawner() { join_all(); }
  BlockingSpawner spawner() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      threads_.emplace_back(std::move(task));
    };
  }
  void join_all() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

// A provider start that blocks until the test releases it, then opens a session.
class GatedProvider {
 public:
  explicit GatedProvider(std::shared_ptr<int> alive) : alive_(std::move(alive)) {}
  std::function<Result<FakeSession>(std::stop_token)> start() {
    return [released = released_, entered = entered_, alive = alive_](std::stop_token) -> Result<FakeSession> {
      entered->set_value();
      released.wait();
      return FakeSession(alive);
    };
  }
  void wait_entered() { entered_future_.wait(); }
  void release() { release_.set_value(); }

 private:
  std::shared_ptr<int> alive_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::shared_ptr<std::promise<void>> entered_ = std::make_shared<std::promise<void>>();
  std::future<void> entered_future_ = entered_->get_future();
};

class LiveSessionStartTest : public ::testing::Test {
 protected:
  // Runs begin_start, the race and install as a manager's start does, on its own thread.
  std::future<Result<std::uint64_t>> start_async(std::function<Result<FakeSession>(std::stop_token)> provider) {
    return std::async(std::launch::async, [this, provider = std::move(provider)]() -> Result<std::uint64_t> {
      auto ticket = slot.begin_start();
      if (!ticket) return ticket.error();
      auto session = race_provider_start<FakeSession>(
          spawn.spawner(), clock, clock.now() + kLiveStartTimeout, ticket->overtaken(),
          [&] { return slot.is_current(*ticket); },
          provider, kRaceTexts);
      if (!session) return session.error();
      auto installed = slot.install(*ticket, [&] { return std::move(*session); });
      if (!installed) return installed.error();
      return ticket->sequence();
    });
  }

  ManualSteadyClock clock;
  ThreadSpawner spawn;
  LiveSessionSlot<FakeSession> slot{kTexts};
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

TEST_F(LiveSessionStartTest, StartFillsTheSlotAndTakeEmptiesIt) {
  auto started = start_async([&](std::stop_token) -> Result<FakeSession> { return FakeSession(alive); });
  ASSERT_TRUE(started.get().has_value());
  EXPECT_TRUE(slot.has_active());
  EXPECT_EQ(*alive, 1);
  EXPECT_TRUE(slot.preview()->publish_if_current(1, "hello"));

  auto second = start_async([&](std::stop_token) -> Result<FakeSession> { return FakeSession(alive); });
  EXPECT_EQ(second.get().error().to_string(), "Audio error: Test session already active");

  auto taken = slot.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->preview, "hello");
  EXPECT_EQ(taken->sequence, 1u);
  EXPECT_EQ(slot.preview()->current(), "");
  EXPECT_FALSE(slot.preview()->publish_if_current(1, "late"));  // the taken session is silenced
  EXPECT_FALSE(slot.has_active());
}

TEST_F(LiveSessionStartTest, TakeDuringStartCancelsItAtOnce) {
  GatedProvider provider(alive);
  auto started = start_async(provider.start());
  provider.wait_entered();
  clock.wait_for_sleepers(1);
  EXPECT_FALSE(slot.take());  // nothing in the slot yet; the start is cancelled without the clock moving
  ASSERT_EQ(started.wait_for(30s), std::future_status::ready) << "the start still waits after the take";
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Audio error: Test session startup was cancelled");
  // The provider finishing later is dropped where it finishes.
  provider.release();
  spawn.join_all();
  EXPECT_EQ(*alive, 0);
  EXPECT_FALSE(slot.has_active());
}

TEST_F(LiveSessionStartTest, ProviderSuccessAfterATakeIsDiscarded) {
  log::testing::LogCapture logs("orlix_live_test");
  GatedProvider provider(alive);
  auto started = start_async(provider.start());
  provider.wait_entered();
  slot.take();
  provider.release();  // the start gave up at the take, or it wakes to the session and finds itself stale
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Audio error: Test session startup was cancelled");
  spawn.join_all();
  EXPECT_EQ(logs.count("Discarding test session"), 1u);
  EXPECT_EQ(*alive, 0);
  EXPECT_FALSE(slot.has_active());
}

TEST_F(LiveSessionStartTest, StartTimesOutAfterTwelveSeconds) {
  GatedProvider provider(alive);
  clock.set_auto_advance(true);  // the start's wait passes at once
  const auto began = clock.now();
  auto started = start_async(provider.start());
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Operation timed out: Test startup timed out");
  EXPECT_EQ(clock.now() - began, std::chrono::seconds(12));  // not one tick earlier or later
  provider.release();
  spawn.join_all();
  EXPECT_EQ(*alive, 0);
}

TEST_F(LiveSessionStartTest, ProviderErrorIsReturnedUnchanged) {
  auto started = start_async([](std::stop_token) -> Result<FakeSession> { return error::Error::network("refused"); });
  EXPECT_EQ(started.get().error().to_string(), "Network error: refused");
  EXPECT_FALSE(slot.has_active());
}

TEST_F(LiveSessionStartTest, SlotFilledDuringTheStartIsReported) {
  auto ticket = slot.begin_start();
  ASSERT_TRUE(ticket);
  // A second start cannot overlap (startup lock), so fill the slot through the ticket itself first.
  ASSERT_TRUE(slot.install(*ticket, [&] { return FakeSession(alive, "first"); }));
  auto again = slot.install(*ticket, [&] { return FakeSession(alive, "second"); });
  EXPECT_EQ(again.error().to_string(), "Audio error: Test session became active during startup");
  EXPECT_EQ(*alive, 1);
}

TEST_F(LiveSessionStartTest, AbortIfCurrentMatchesOnlyTheActiveSequence) {
  auto first = start_async([&](std::stop_token) -> Result<FakeSession> { return FakeSession(alive); });
  const auto seq1 = *first.get();
  slot.take();
  auto second = start_async([&](std::stop_token) -> Result<FakeSession> { return FakeSession(alive, "new"); });
  const auto seq2 = *second.get();
  EXPECT_FALSE(slot.take_if_current(seq1));
  EXPECT_TRUE(slot.has_active());
  const auto generation = slot.cancel_generation();
  auto taken = slot.take_if_current(seq2);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, "new");
  EXPECT_EQ(slot.cancel_generation(), generation);  // neither counter moves
  EXPECT_TRUE(slot.preview()->is_current(seq2));
}

TEST_F(LiveSessionStartTest, TakeOfEmptySlotStillMovesCountersAndClearsPreview) {
  const auto generation = slot.cancel_generation();
  const auto sequence = slot.preview()->sequence();
  auto watcher = slot.preview()->subscribe();
  slot.preview()->publish_if_current(sequence, "stale");
  EXPECT_FALSE(slot.take());
  EXPECT_EQ(slot.cancel_generation(), generation + 1);
  EXPECT_EQ(slot.preview()->sequence(), sequence + 1);
  EXPECT_TRUE(watcher.has_changed());
  EXPECT_EQ(watcher.borrow_and_update(), "");
}

TEST_F(LiveSessionStartTest, DestroyingTheSlotReleasesItsSession) {
  {
    LiveSessionSlot<FakeSession> own{kTexts};
    auto ticket = own.begin_start();
    ASSERT_TRUE(own.install(*ticket, [&] { return FakeSession(alive); }));
    EXPECT_EQ(*alive, 1);
  }
  EXPECT_EQ(*alive, 0);
}

TEST_F(LiveSessionStartTest, TaskEndsAtItsNextWaitWhenAborted) {
  auto [tx, rx] = contracts::watch_channel<int>(0);
  LiveTask task = LiveTask::spawn(spawn.spawner(), [rx = rx](std::stop_token stop) mutable {
    while (rx.changed(stop)) rx.borrow_and_update();
  });
  EXPECT_FALSE(task.finished());
  task.abort();
  task.join();
  EXPECT_TRUE(task.finished());
  LiveTask none;
  none.abort();
  EXPECT_TRUE(none.finished());
}

// A body that throws has still returned: a session's end that joins it goes on.
TEST(LiveTaskEnd, ABodyThatThrowsCountsAsReturned) {
  std::string escaped;
  const BlockingSpawner containing = [&](std::function<void()> task) {
    try {
      task();
    } catch (const std::exception& e) {
      escaped = e.what();
    }
  };
  LiveTask task = LiveTask::spawn(containing, [](std::stop_token) { throw std::runtime_error("socket gone"); });
  EXPECT_EQ(escaped, "socket gone");
  EXPECT_TRUE(task.finished());
  EXPECT_TRUE(task.ended().stop_requested()) << "a join would wait for good";
}

// The owner's wait ends only once every task it handed out has returned, and a task its spawner drops unrun
// counts as returned.
TEST(OwnedTasks, WaitsForEveryTaskAndCountsADroppedOneAsEnded) {
  ThreadSpawner threads;
  std::vector<std::function<void()>> held;  // a spawner that keeps its tasks until the test runs or drops them
  OwnedTasks owner([&](std::function<void()> task) { held.push_back(std::move(task)); });
  std::promise<void> release;
  auto released = release.get_future().share();
  LiveTask looping = LiveTask::spawn(owner.spawner(), [released](std::stop_token) { released.wait(); });
  owner.spawner()([] {});
  ASSERT_EQ(held.size(), 2u);
  threads.spawner()(std::move(held[0]));
  held[1] = nullptr;  // dropped unrun
  auto waited = std::async(std::launch::async, [&] { owner.wait_all(); });
  EXPECT_EQ(waited.wait_for(50ms), std::future_status::timeout) << "a task still runs";
  release.set_value();
  EXPECT_EQ(waited.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(looping.finished());
}

}  // namespace
}  // namespace orlix::live_transcript
