// The daily call budget and requests-per-minute gate of AI calls, in the state it is built with at start-up
// from the budget of the agent configuration: the request allowance starts full, the day's count at zero.
//   auto gate = std::make_shared<ApiGate>(BudgetConfig{}, steady.now(), time::system_clock().now());
// Thread-safe: the state sits behind the gate's own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "orlix/core/steady_clock.h"
#include "orlix/core/timestamp.h"

namespace orlix::app {

// The budget section of the agent configuration, with its defaults.
struct BudgetConfig {
  std::uint32_t daily_limit = 100;         // units per UTC day
  std::uint32_t requests_per_minute = 60;  // also the most request tokens the gate holds
};

class ApiGate {
 public:
  struct State {
    std::chrono::nanoseconds refill_interval{0};  // time that earns one request token
    std::uint32_t available_requests = 0;
    std::uint32_t request_capacity = 0;
    time::SteadyClock::time_point last_refill{};
    std::int64_t budget_day = 0;  // whole days since 1970-01-01, UTC
    std::uint32_t units_used_today = 0;
    std::uint32_t daily_limit = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  // A refill interval of 60 s divided by the larger of requests_per_minute and 1, truncated to whole
  // nanoseconds; a full allowance of requests_per_minute tokens (none when it is 0); the day of `utc_now`.
  ApiGate(const BudgetConfig& budget, time::SteadyClock::time_point steady_now, time::Timestamp utc_now);

  State state() const;

 private:
  mutable std::mutex mu_;
  State state_;  // guarded by mu_
};

}  // namespace orlix::app
