// A steady clock for the dictation stop's tests: a plain delay (one nobody can wake: the paste's settle, a
// round of the activation wait) passes at once without moving the time and is recorded, while a bounded wait
// (one given a wake token: the start-up wait, the format budget, the batch upload, the live take's grace, which
// the capture's end cuts short) waits for its work or for the test's advance(), as on the manual clock. So the
// time a test sees is only the time it set.
//   clock.advance(std::chrono::milliseconds(300));   // the dictation ran 300 ms
//   clock.on_delay([&](std::int64_t ms) { ... });      // the focused application reacts between rounds
//   clock.on_bounded_wait([&] { ... });                // a stop has begun to wait
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::time::testing {

class StopTestClock : public ManualSteadyClock {
 public:
  bool sleep_until(time_point deadline) override { return pass(deadline); }
  bool sleep_until(time_point deadline, std::stop_token wake) override {
    if (!wake.stop_possible()) return pass(deadline);
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      hook = bounded_wait_hook_;
    }
    if (hook) hook();
    return ManualSteadyClock::sleep_until(deadline, wake);
  }

  // Runs as each bounded wait begins, on the waiting thread.
  void on_bounded_wait(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    bounded_wait_hook_ = std::move(hook);
  }

  // Runs after each plain delay, with its length in milliseconds, on the delaying thread.
  void on_delay(std::function<void(std::int64_t)> hook) {
    std::lock_guard lock(mu_);
    hook_ = std::move(hook);
  }
  // The plain delays so far, in milliseconds, in order.
  std::vector<std::int64_t> delays_ms() const {
    std::lock_guard lock(mu_);
    return delays_ms_;
  }

 private:
  bool pass(time_point deadline) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count();
    std::function<void(std::int64_t)> hook;
    {
      std::lock_guard lock(mu_);
      delays_ms_.push_back(ms);
      hook = hook_;
    }
    if (hook) hook(ms);
    return true;
  }

  mutable std::mutex mu_;
  std::function<void(std::int64_t)> hook_;
  std::function<void()> bounded_wait_hook_;
  std::vector<std::int64_t> delays_ms_;
};

}  // namespace orlix::time::testing
