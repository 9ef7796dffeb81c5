// The bounded waits count their limit from the call, before the work starts: work that uses up the whole limit
// of the steady clock before the caller has even begun to wait still ends the wait, with nothing further moving
// the clock. (A wait that took its deadline only once the work was under way would sleep past the limit, and on
// a test's clock for ever.)
#include "app/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <vector>

#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::app {
namespace {

using namespace std::chrono_literals;

class BoundedWaitTest : public ::testing::Test {
 protected:
  // Moves the clock by the whole limit at once, then waits until the test lets it go.
  void use_up_the_limit() {
    clock_.advance(kLimit);
    released_.wait();
  }

  static constexpr auto kLimit = 4s;
  time::testing::ManualSteadyClock clock_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  Runtime runtime_{{.workers = 1}};
};

TEST_F(BoundedWaitTest, WorkThatUsesUpTheLimitEndsTheWait) {
  EXPECT_FALSE(run_within<int>(runtime_, clock_, kLimit, [this] {
    use_up_the_limit();
    return 1;
  }));
  EXPECT_FALSE(run_all_within(runtime_, clock_, kLimit, {[this] { use_up_the_limit(); }}));
  release_.set_value();
}

TEST_F(BoundedWaitTest, StoppableWorkThatUsesUpTheLimitIsAbandoned) {
  std::promise<bool> abandoned;
  const auto result = run_within_or_stop<int>(runtime_, clock_, kLimit, {}, [&](std::stop_token stop) {
    clock_.advance(kLimit);
    std::stop_source told;
    std::stop_callback on_stop(stop, [&] { told.request_stop(); });
    clock_.sleep_until(time::SteadyClock::time_point::max(), told.get_token());
    abandoned.set_value(stop.stop_requested());
    return 1;
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(abandoned.get_future().get()) << "the work is told to stop once the limit passed";
}

}  // namespace
}  // namespace orlix::app
