// Work a test runs on a thread of its own while the code under test may wait on a manual clock: its result once
// it is done, or nothing when it still waits after 30 s of real time (it waited for a clock the test never
// moves). The clock is then closed, so that the work, and with it the test, can end.
//   auto taken = std::async(std::launch::async, [&] { return manager.take_active_after_grace(); });
//   auto stop = ready_within_30s(taken, clock);
//   ASSERT_TRUE(stop) << "the grace waited for the clock";
#pragma once

#include <chrono>
#include <future>
#include <optional>

#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::testing {

template <class T>
std::optional<T> ready_within_30s(std::future<T>& pending, time::testing::ManualSteadyClock& clock) {
  if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    clock.close();
    return std::nullopt;
  }
  return pending.get();
}

}  // namespace orlix::testing
