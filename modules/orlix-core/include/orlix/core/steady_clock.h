// Monotonic time for code that waits: background loops, throttles and rate gates take "now" and their sleeps
// from a SteadyClock, so that tests can move time by hand instead of sleeping. Production code uses
// the runtime's clock, whose sleeps end early when the runtime shuts down; tests use testing::ManualSteadyClock.
#pragma once

#include <chrono>
#include <stop_token>

namespace orlix::time {

class SteadyClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~SteadyClock() = default;
  // The current monotonic instant. Safe from any thread.
  virtual time_point now() const = 0;
  // Blocks the calling thread until now() >= deadline. Returns false when the wait was cut short because the
  // clock's owner is shutting down; the caller should then end its work.
  virtual bool sleep_until(time_point deadline) = 0;
  bool sleep_for(duration d) { return sleep_until(now() + d); }
  // As sleep_until(deadline), but also returns as soon as `wake` is requested (at once when it already is).
  // Returns true only when the deadline was reached; the caller tells a wake-up from a shutdown by `wake`.
  virtual bool sleep_until(time_point deadline, std::stop_token wake) = 0;
};

// The plain monotonic clock of the system, for code that runs outside the runtime (a service built before the
// runtime exists): its sleeps end only at their deadline or when woken. Lives for the whole program.
SteadyClock& system_steady_clock();

}  // namespace orlix::time
