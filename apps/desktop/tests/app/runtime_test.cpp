#include "app/runtime.h"
#include "orlix/core/testing/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

namespace orlix::app {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, TasksRunConcurrentlyOnThePool) {
  Runtime rt({.workers = 2});
  // Each task waits for the other, so both must be running at once.
  std::latch both_running(2);
  std::promise<void> first_done, second_done;
  rt.spawn([&] { both_running.arrive_and_wait(); first_done.set_value(); });
  rt.spawn([&] { both_running.arrive_and_wait(); second_done.set_value(); });
  first_done.get_future().wait();
  second_done.get_future().wait();
}

// The pool starts its workers as work arrives: a worker left idle by earlier work takes one task, and each
// further task that must run at the same time still gets a worker of its own, whether it was spawned or came
// due on the timer.
TEST(Runtime, ThePoolGrowsToItsSizeWhenTasksMustRunAtOnce) {
  Runtime rt({.workers = 3});
  std::promise<void> warm_up;
  rt.spawn([&] { warm_up.set_value(); });
  warm_up.get_future().wait();

  std::latch all_running(3);
  std::promise<void> done[3];
  rt.spawn([&] { all_running.arrive_and_wait(); done[0].set_value(); });
  rt.spawn_after(1ms, [&] { all_running.arrive_and_wait(); done[1].set_value(); });
  rt.spawn([&] { all_running.arrive_and_wait(); done[2].set_value(); });
  for (auto& d : done) d.get_future().wait();
}

TEST(Runtime, BlockingWorkGetsItsOwnThreadsAndKeepsThePoolFree) {
  Runtime rt({.workers = 1, .max_blocking_threads = 4});
  std::promise<void> release;
  auto released = release.get_future().share();
  // Three blocked jobs at once: each needs a thread of its own.
  std::latch all_started(3);
  std::vector<PoolFuture<int>> jobs;
  for (int i = 0; i < 3; ++i) {
    jobs.push_back(rt.spawn_blocking([&, i] {
      all_started.count_down();
      released.wait();
      return i;
    }));
  }
  all_started.wait();
  // The single worker of the task pool is still free.
  std::promise<void> ran;
  rt.spawn([&] { ran.set_value(); });
  ran.get_future().wait();
  release.set_value();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(jobs[i].get(), i);
}

TEST(Runtime, BlockingFailureReachesTheFuture) {
  Runtime rt;
  auto job = rt.spawn_blocking([]() -> int { throw std::runtime_error("device vanished"); });
  try {
    job.get();
    FAIL() << "expected the job's exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "device vanished");
  }
}

// A task that throws ends alone: its exception is logged with the place that handed the task in, and the one
// thread of either pool that ran it takes the next task as before.
TEST(Runtime, ATaskThatThrowsIsLoggedAndItsThreadGoesOn) {
  log::testing::LogCapture logs("orlix_desktop");
  Runtime rt({.workers = 1, .max_blocking_threads = 1});
  const std::function<void(Runtime::Task)> pools[] = {
      [&](Runtime::Task t) { rt.spawn(std::move(t)); },
      [&](Runtime::Task t) { rt.run_blocking(std::move(t)); },
  };
  for (const auto& spawn : pools) {
    spawn([] { throw std::runtime_error("device vanished"); });
    spawn([] { throw 7; });
    std::promise<void> next;
    spawn([&] { next.set_value(); });
    next.get_future().wait();
  }
  EXPECT_EQ(logs.count_containing("failed: device vanished"), 2u);
  EXPECT_EQ(logs.count_containing("failed with an unknown exception"), 2u);
  EXPECT_EQ(logs.count_containing("A task from "), 4u);
  EXPECT_EQ(logs.count_containing("runtime_test.cpp:"), 4u);
}

#ifndef NDEBUG
// With no log captured, a test still sees a task that threw: a debug build writes it to stderr as well.
TEST(Runtime, ATaskThatThrowsIsWrittenToStderrInADebugBuild) {
  Runtime rt({.workers = 1});
  ::testing::internal::CaptureStderr();
  const int line = __LINE__ + 1;
  rt.spawn([] { throw std::runtime_error("device vanished"); });
  rt.spawn([] { throw 7; });
  std::promise<void> next;
  rt.spawn([&] { next.set_value(); });
  next.get_future().wait();
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("runtime_test.cpp:" + std::to_string(line) + " failed: device vanished\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("runtime_test.cpp:" + std::to_string(line + 1) + " failed with an unknown exception\n"),
            std::string::npos)
      << written;
}
#endif

TEST(Runtime, DelayedTaskRunsOnThePool) {
  Runtime rt;
  std::promise<void> ran;
  rt.spawn_after(1ms, [&] { ran.set_value(); });
  ran.get_future().wait();
}

TEST(Runtime, ShutdownDropsPendingWorkAndEndsSleeps) {
  auto rt = std::make_unique<Runtime>(RuntimeOptions{.workers = 1, .max_blocking_threads = 1});
  std::atomic<bool> timer_ran{false};
  rt->spawn_after(1h, [&] { timer_ran = true; });

  // A long-lived loop on the blocking pool, sleeping through the runtime's clock.
  std::promise<void> sleeping;
  auto loop = rt->spawn_blocking([&, clock = &rt->clock()] {
    sleeping.set_value();
    return clock->sleep_for(1h);
  });
  sleeping.get_future().wait();
  // Queued behind the sleeping loop on the only blocking thread: never started.
  auto queued = rt->spawn_blocking([] { return 1; });

  rt->shutdown();
  EXPECT_FALSE(loop.get()) << "the sleep ends early and says so";
  EXPECT_THROW(queued.get(), std::future_error);
  EXPECT_FALSE(timer_ran);

  bool ran_after_shutdown = false;
  rt->spawn([&] { ran_after_shutdown = true; });
  rt.reset();
  EXPECT_FALSE(ran_after_shutdown);
}

// Every thread of a pool of N waits on work of its own; one more such task waits in the queue. Work handed to
// dedicated threads runs anyway, so all N + 1 finish.
TEST(Runtime, TasksOfAFullBlockingPoolWaitOnDedicatedThreads) {
  constexpr int kThreads = 3;
  Runtime rt({.workers = 1, .max_blocking_threads = kThreads});
  std::latch pool_full(kThreads);
  std::vector<std::future<int>> answers;
  std::vector<std::promise<int>> promises(kThreads + 1);
  for (int i = 0; i <= kThreads; ++i) {
    answers.push_back(promises[i].get_future());
    rt.run_blocking([&, i] {
      if (i < kThreads) pool_full.count_down();
      pool_full.wait();
      std::promise<int> inner;
      auto result = inner.get_future();
      rt.spawn_dedicated([&inner, i] { inner.set_value(i * 10); });
      promises[i].set_value(result.get());
    });
  }
  for (int i = 0; i <= kThreads; ++i) {
    ASSERT_EQ(answers[i].wait_for(60s), std::future_status::ready) << "task " << i << " never answered";
    EXPECT_EQ(answers[i].get(), i * 10);
  }
}

TEST(Runtime, DedicatedWorkIsJoinedAtShutdownAndRefusedAfter) {
  auto rt = std::make_unique<Runtime>(RuntimeOptions{.workers = 1});
  std::promise<void> started;
  std::atomic<bool> finished{false};
  rt->spawn_dedicated([&, clock = &rt->clock()] {
    started.set_value();
    (void)clock->sleep_for(1h);  // ends when shutdown begins
    finished = true;
  });
  started.get_future().wait();
  rt->shutdown();
  EXPECT_TRUE(finished) << "shutdown returned before the dedicated thread ended";
  bool ran_after_shutdown = false;
  rt->spawn_dedicated([&] { ran_after_shutdown = true; });
  rt.reset();
  EXPECT_FALSE(ran_after_shutdown);
}

#ifndef NDEBUG
TEST(RuntimeDeathTest, ATaskWaitingOnItsOwnBlockingPoolIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Runtime rt({.workers = 1, .max_blocking_threads = 2});
        std::promise<void> done;
        rt.run_blocking([&] {
          (void)rt.spawn_blocking([] { return 1; }).get();
          done.set_value();
        });
        done.get_future().wait();
      },
      "PoolFuture::get: a task of the blocking pool waits on work queued to its own pool");
}
#endif

#ifndef NDEBUG
// A task that waits without the stop token keeps shutdown waiting; the report names where it was handed in.
TEST(Runtime, ATaskStillRunningAfterShutdownBeganIsNamed) {
  log::testing::LogCapture logs("orlix_desktop");
  Runtime rt({.workers = 1, .shutdown_report_after = 0ms});
  std::promise<void> release;
  std::promise<void> started;
  const int line = __LINE__ + 1;
  rt.run_blocking([&, released = release.get_future().share()] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();
  auto shutdown = std::async(std::launch::async, [&] { rt.shutdown(); });
  const auto reported = [&] { return logs.count_containing("still running 0ms after the runtime began to shut down") > 0; };
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!reported() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  release.set_value();
  shutdown.get();
  ASSERT_TRUE(reported());
  EXPECT_EQ(logs.count_containing("1 task(s) still running"), 1u);
  EXPECT_EQ(logs.count_containing("runtime_test.cpp:" + std::to_string(line)), 1u);
}

TEST(Runtime, TasksThatEndAtShutdownAreNotReported) {
  log::testing::LogCapture logs("orlix_desktop");
  Runtime rt({.workers = 1});
  std::promise<void> sleeping;
  rt.run_blocking([&] {
    sleeping.set_value();
    (void)rt.clock().sleep_until(rt.clock().now() + 1h, rt.stop_token());
  });
  sleeping.get_future().wait();
  rt.shutdown();
  EXPECT_EQ(logs.count_containing("still running"), 0u);
}

// A task of the blocking pool that sleeps for long to wait for a time holds a thread of the bounded pool; a
// wait that an event ends, or a sleep on a thread of its own, holds none.
TEST(Runtime, ALongSleepOnTheBlockingPoolIsReported) {
  const struct {
    const char* name;
    bool dedicated;
    bool with_wake;
    bool reported;
  } cases[] = {
      {"plain sleep on the pool", false, false, true},
      {"bounded wait for an event on the pool", false, true, false},
      {"plain sleep on a thread of its own", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_desktop");
    Runtime rt({.workers = 1});
    std::promise<void> about_to_sleep;
    std::stop_source never;
    auto sleep = [&, c] {
      about_to_sleep.set_value();
      if (c.with_wake) {
        (void)rt.clock().sleep_until(rt.clock().now() + 1h, never.get_token());
      } else {
        (void)rt.clock().sleep_for(1h);
      }
    };
    const int line = __LINE__ + 1;
    c.dedicated ? rt.spawn_dedicated(sleep) : rt.run_blocking(sleep);
    about_to_sleep.get_future().wait();
    rt.shutdown();  // the sleep has begun, and been reported, once its thread is joined
    EXPECT_EQ(logs.count_containing("ms to wait for a time, holding a thread of the pool"), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(logs.count_containing("runtime_test.cpp:" + std::to_string(line)), 1u);
    }
  }
}
#endif

TEST(Runtime, WaitingOnThePoolFromOutsideItIsAllowed) {
  Runtime rt({.workers = 1, .max_blocking_threads = 1});
  EXPECT_FALSE(rt.on_blocking_pool());
  EXPECT_EQ(rt.spawn_blocking([&] { return rt.on_blocking_pool(); }).get(), true);
}

TEST(Runtime, StopTokenIsRequestedAtShutdown) {
  Runtime rt;
  auto token = rt.stop_token();
  EXPECT_FALSE(token.stop_requested());
  rt.shutdown();
  EXPECT_TRUE(token.stop_requested());
}

}  // namespace
}  // namespace orlix::app
