// A SteadyClock for retry tests: every sleep is recorded (its length in milliseconds), moves the clock straight
// to its deadline and returns at once, so a call with five waits runs in no real time. `on_sleep` runs before
// the sleep returns, for a test that changes the world during a wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "orlix/core/steady_clock.h"

namespace orlix::testing {

class RecordingSteadyClock : public time::SteadyClock {
 public:
  time_point now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  bool sleep_until(time_point deadline) override { return sleep_until(deadline, {}); }
  bool sleep_until(time_point deadline, std::stop_token wake) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      sleeps_ms_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_).count());
      if (now_ < deadline) now_ = deadline;
      hook = on_sleep;
    }
    if (hook) hook();
    return !wake.stop_requested();
  }
  std::vector<std::int64_t> sleeps_ms() const {
    std::lock_guard lock(mu_);
    return sleeps_ms_;
  }

  std::function<void()> on_sleep;  // set before the call under test starts

 private:
  mutable std::mutex mu_;
  time_point now_ = time_point{} + std::chrono::hours(1000);
  std::vector<std::int64_t> sleeps_ms_;
};

}  // namespace orlix::testing
