/*
 * Supplies the process-wide wall clock and steady clock, each a function-local static built on
 * first use and handed out by reference. The steady clock can also sleep until a deadline or until
 * a stop token fires.
 */
#include "orlix/core/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "orlix/core/steady_clock.h"

namespace orlix::time {
namespace {

class SystemClock final : public Clock {
 public:
  Timestamp now() const override {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  }
};

class SystemSteadyClock final : public SteadyClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  bool sleep_until(time_point deadline) override { return sleep_until(deadline, {}); }
  bool sleep_until(time_point deadline, std::stop_token wake) override {
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    // Nothing notifies this local condition variable and the predicate stays false, so the wait
    // ends at the deadline or on a stop request.
    cv.wait_until(lock, wake, deadline, [] { return false; });
    // False tells the caller that the sleep was cut short.
    return now() >= deadline;
  }
};

}  // namespace

SteadyClock& system_steady_clock() {
  static SystemSteadyClock clock;
  return clock;
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace orlix::time
