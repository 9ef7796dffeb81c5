/*
 * Fills the gate's starting state from a budget and two clock readings, and hands out copies of it
 * under the mutex.
 */
#include "app/api_gate.h"

#include <algorithm>

namespace orlix::app {

ApiGate::ApiGate(const BudgetConfig& budget, time::SteadyClock::time_point steady_now, time::Timestamp utc_now) {
  // At least 1, so the division cannot be by zero: 60 per minute gives 1 s, 0 gives 60 s.
  const std::uint64_t per_minute = std::max<std::uint32_t>(budget.requests_per_minute, 1);
  state_.refill_interval = std::chrono::nanoseconds(60'000'000'000ULL / per_minute);
  state_.available_requests = budget.requests_per_minute;
  state_.request_capacity = budget.requests_per_minute;
  state_.last_refill = steady_now;
  state_.budget_day = std::chrono::floor<std::chrono::days>(utc_now).time_since_epoch().count();
  state_.units_used_today = 0;
  state_.daily_limit = budget.daily_limit;
}

ApiGate::State ApiGate::state() const {
  std::lock_guard lock(mu_);
  return state_;
}

}  // namespace orlix::app
