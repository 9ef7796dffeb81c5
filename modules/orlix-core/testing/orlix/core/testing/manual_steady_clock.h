// A SteadyClock that moves only when told to. By default sleepers block until a test's advance() reaches their
// deadline, so the test decides exactly when a throttle may go on. With auto-advance, a sleep moves the clock
// straight to its deadline and returns, so a periodic loop runs on the test's own thread through hours of
// simulated time at once. close() wakes every sleeper, now and later, with false. Safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>

#include "orlix/core/steady_clock.h"

namespace orlix::time::testing {

class ManualSteadyClock : public SteadyClock {
 public:
  // Starts at an arbitrary fixed instant, far from the steady clock's epoch so that subtraction stays positive.
  ManualSteadyClock() : now_(time_point{} + std::chrono::hours(1000)) {}

  time_point now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }

  bool sleep_until(time_point deadline) override { return sleep_until(deadline, {}); }

  // A wake-up request ends the sleep at once; with auto-advance a sleep that is already woken does not move
  // the clock.
  bool sleep_until(time_point deadline, std::stop_token wake) override {
    std::unique_lock lock(mu_);
    if (closed_) return false;
    if (wake.stop_requested()) return now_ >= deadline;
    if (auto_advance_) {
      if (now_ < deadline) now_ = deadline;
      return true;
    }
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, wake, [&] { return closed_ || now_ >= deadline; });
    --sleepers_;
    return now_ >= deadline;
  }

  void advance(duration d) {
    std::lock_guard lock(mu_);
    now_ += d;
    changed_.notify_all();
  }

  void set_auto_advance(bool on) {
    std::lock_guard lock(mu_);
    auto_advance_ = on;
  }

  // Wakes every sleeper with false, now and for every later sleep that the clock cannot satisfy.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }

  // Blocks until at least `count` threads are inside sleep_until, so that a test can advance the clock past a
  // deadline knowing the sleeper has taken it.
  void wait_for_sleepers(std::size_t count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return sleepers_ >= count; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  time_point now_;
  std::size_t sleepers_ = 0;
  bool closed_ = false;
  bool auto_advance_ = false;
};

}  // namespace orlix::time::testing
