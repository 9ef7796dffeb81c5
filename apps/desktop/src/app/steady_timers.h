// Work due at instants of one steady clock, handed to the runtime's task pool once the clock reaches them.
// One thread waits for the earliest deadline while any timer is pending and none while none is, so any number
// of pending timers hold no pool thread. The clock is the state's: a test's manual clock moves the timers.
//   SteadyTimers timers(runtime, state.steady_clock());
//   auto id = timers.schedule_after(std::chrono::seconds(330), [] { warn(); });
//   timers.cancel(id);                                  // it never runs, unless already handed to the pool
// The runtime's shutdown drops every pending timer. Thread-safe; the runtime and the clock must outlive it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

#include "app/runtime.h"
#include "orlix/core/steady_clock.h"

namespace orlix::app {

class SteadyTimers {
 public:
  using TimerId = std::uint64_t;

  SteadyTimers(Runtime& runtime, time::SteadyClock& clock);
  // Drops the pending timers; the waiting thread ends with its current sleep.
  ~SteadyTimers();
  SteadyTimers(const SteadyTimers&) = delete;
  SteadyTimers& operator=(const SteadyTimers&) = delete;

  // Queues `task` on the task pool once the clock has reached `due`. Ids are never reused.
  TimerId schedule_at(time::SteadyClock::time_point due, Runtime::Task task);
  TimerId schedule_after(time::SteadyClock::duration delay, Runtime::Task task);
  // Drops the timer if it has not been handed to the pool yet; an unknown id is ignored.
  void cancel(TimerId id);
  // The timers not yet handed to the pool.
  std::size_t pending() const;

  time::SteadyClock& clock() const;

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace orlix::app
