// ApiGate admits or refuses the application's AI calls against the budget section of the agent configuration:
// a daily budget in units, counted per UTC day, and a request allowance that refills at requests_per_minute.
//   if (auto admitted = gate.check(1); !admitted) return admitted.error().to_string();
//   auto reply = call_the_model();
//   if (reply) gate.record_usage(1);   // only after success, with the units passed to check
// The daily limit is soft: admission compares only the usage already recorded, so calls in flight together can
// take the day's usage past it; the next check then refuses. One gate per process, shared by every caller; the
// clocks must outlive it. Thread-safe: the counters sit behind one mutex, never held while a caller's call runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "orlix/agent/config.h"
#include "orlix/agent/error.h"
#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/steady_clock.h"

namespace orlix::agent {

struct Admitted {};
using GateDecision = Expected<Admitted, AgentError>;

class ApiGate {
 public:
  // The counters at one moment, for the status command and tests.
  struct State {
    std::chrono::nanoseconds refill_interval{0};  // time that earns one request token
    time::SteadyClock::time_point last_refill{};
    std::uint32_t request_cap = 0;
    std::uint32_t available_requests = 0;
    std::uint32_t current_day = 0;  // UTC day number of the last day check
    std::uint32_t daily_limit = 0;
    std::uint32_t used_today = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  // Refill interval 60 s divided by the larger of requests_per_minute and 1 (truncated to whole nanoseconds);
  // request cap and a full allowance of requests_per_minute (none when it is 0); the current UTC day; nothing
  // used.
  ApiGate(const BudgetConfig& budget, const time::SteadyClock& steady, const time::Clock& wall);

  // Admits a call of `units` (the day's usage plus `units` at most the daily limit, and a request token left),
  // taking one token; refuses with DailyBudgetExceeded (used, limit) or RateLimited, taking nothing. Never adds
  // to the day's usage.
  GateDecision check(std::uint32_t units);
  // After the day check, adds `units` to the day's usage (saturating at the 32-bit maximum).
  void record_usage(std::uint32_t units);
  // Adds the tokens earned since the last refill, in whole refill intervals counted in milliseconds, up to the
  // cap; a partial interval keeps accumulating.
  void refill_request_tokens();
  // At the first call on a later UTC day: the day's usage back to 0 and "Daily budget reset" logged at info.
  // A wall clock that moves backwards changes nothing.
  void reset_daily_budget_if_new_day();

  // Reads for the budget status.
  std::uint32_t used_today();  // after the day check
  std::uint32_t daily_limit() const { return daily_limit_; }
  float usage_percent();  // used ÷ limit × 100; 100 when the limit is 0
  bool is_exhausted();    // used ≥ limit
  std::uint32_t request_cap() const { return request_cap_; }
  std::uint32_t available_requests();  // after a refill

  State state() const;

  // Whole days since 1970-01-01 UTC, as the unsigned 32-bit day number (0 before 1970).
  static std::uint32_t utc_day_number(time::Timestamp at);

 private:
  void reset_if_new_day_locked();
  void refill_locked();

  const time::SteadyClock& steady_;
  const time::Clock& wall_;
  const std::chrono::nanoseconds refill_interval_;
  const std::uint32_t request_cap_;
  const std::uint32_t daily_limit_;

  mutable std::mutex mu_;
  time::SteadyClock::time_point last_refill_;  // guarded by mu_
  std::uint32_t available_requests_;           // guarded by mu_
  std::uint32_t current_day_;                  // guarded by mu_
  std::uint32_t used_today_ = 0;               // guarded by mu_
};

}  // namespace orlix::agent
