// A SteadyClock that moves only when told to. By default sleepers block until a test's advance() reaches their
// deadline, so the test decides exactly when a throttle may go on. With auto-advance, a sleep moves the clock
// straight to its deadline and returns, so a periodic loop runs on the test's own thread through hours of
// simulated time at once. Auto-advance can be kept to one thread: that thread's sleeps jump, every other
// thread's wait for the clock as by default (and wake when a jump reaches them), so a background task's long
// wait cannot carry the clock past a deadline the test's own thread is measuring. close() wakes every sleeper, now and later, with false; close_when() does so once a
// stop token (a runtime's) is requested, as the runtime's own clock does at shutdown. Safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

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
    if (auto_advance_ && (!auto_advance_thread_ || *auto_advance_thread_ == std::this_thread::get_id())) {
      if (now_ < deadline) {
        now_ = deadline;
        changed_.notify_all();
      }
      return true;
    }
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, wake, [&] { return closed_ || now_ >= deadline; });
    --sleepers_;
    changed_.notify_all();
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
    auto_advance_thread_.reset();
  }

  // Auto-advance for the sleeps of the calling thread only.
  void set_auto_advance_on_this_thread() {
    std::lock_guard lock(mu_);
    auto_advance_ = true;
    auto_advance_thread_ = std::this_thread::get_id();
  }

  // Wakes every sleeper with false, now and for every later sleep that the clock cannot satisfy.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }

  // Closes the clock once `stop` is requested (at once when it already is). Call once.
  void close_when(std::stop_token stop) { close_on_stop_.emplace(std::move(stop), [this] { close(); }); }

  // Blocks until at least `count` threads are inside sleep_until, so that a test can advance the clock past a
  // deadline knowing the sleeper has taken it.
  void wait_for_sleepers(std::size_t count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return sleepers_ >= count; });
  }

  // Blocks until at most `count` threads are inside sleep_until, so that a test knows the sleepers woken by an
  // advance have left before it counts a new one.
  void wait_for_sleepers_at_most(std::size_t count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return sleepers_ <= count; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  time_point now_;
  std::size_t sleepers_ = 0;
  bool closed_ = false;
  bool auto_advance_ = false;
  std::optional<std::thread::id> auto_advance_thread_;  // set: only this thread's sleeps auto-advance
  // Last: destroyed first, so the callback never runs on a clock being destroyed.
  std::optional<std::stop_callback<std::function<void()>>> close_on_stop_;
};

}  // namespace orlix::time::testing
