/*
 * Admits or refuses calls under two limits: units per UTC day, counted by the wall clock, and a
 * request allowance that refills with steady time up to the per-minute cap. check takes one
 * request but books no units; those are added separately through record_usage. Helpers ending in
 * _locked expect mu_ to be held already, so their callers lock first.
 */
#include "orlix/agent/budget.h"

#include <algorithm>
#include <limits>

#include "orlix/core/log.h"

namespace orlix::agent {
namespace {

constexpr std::string_view kBudgetLogTarget = "orlix_agent::budget";

// 60 a minute gives one second. 0 is raised to 1 to avoid a division by zero.
std::chrono::nanoseconds refill_interval_of(std::uint32_t requests_per_minute) {
  const std::uint64_t per_minute = std::max<std::uint32_t>(requests_per_minute, 1);
  return std::chrono::nanoseconds(60'000'000'000ULL / per_minute);
}

}  // namespace

ApiGate::ApiGate(const BudgetConfig& budget, const time::SteadyClock& steady, const time::Clock& wall)
    : steady_(steady),
      wall_(wall),
      refill_interval_(refill_interval_of(budget.requests_per_minute)),
      request_cap_(budget.requests_per_minute),
      daily_limit_(budget.daily_limit),
      last_refill_(steady.now()),
      available_requests_(budget.requests_per_minute),
      current_day_(utc_day_number(wall.now())) {}

std::uint32_t ApiGate::utc_day_number(time::Timestamp at) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
  // A time before 1970 counts as day 0, since a negative day would wrap in the unsigned result.
  if (seconds < 0) return 0;
  return static_cast<std::uint32_t>(seconds / 86400);
}

void ApiGate::reset_if_new_day_locked() {
  const std::uint32_t today = utc_day_number(wall_.now());
  // Moves forward only: a wall clock set back to an earlier day keeps the usage, so spent units
  // are not handed out again.
  if (current_day_ < today) {
    used_today_ = 0;
    current_day_ = today;
    log::info(kBudgetLogTarget, "Daily budget reset");
  }
}

void ApiGate::refill_locked() {
  const auto now = steady_.now();
  const auto elapsed = now < last_refill_ ? time::SteadyClock::duration::zero() : now - last_refill_;
  const auto elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // Above 60,000 requests a minute the interval truncates to 0 ms, hence the floor of 1 for the
  // division.
  const auto interval_ms = std::max<std::uint64_t>(
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(refill_interval_).count()), 1);
  const std::uint64_t earned = elapsed_ms / interval_ms;
  // Leaving last_refill_ alone lets short waits add up: at a 1000 ms interval, polls every 400 ms
  // earn a request at 1200 ms.
  if (earned == 0) return;
  available_requests_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(request_cap_, static_cast<std::uint64_t>(available_requests_) + earned));
  last_refill_ = now;
}

GateDecision ApiGate::check(std::uint32_t units) {
  std::lock_guard lock(mu_);
  reset_if_new_day_locked();
  // Summed in 64 bits so that a large request cannot wrap past the limit. With 90 of 100 used, 10
  // units pass and 11 are refused, before any request is taken.
  if (static_cast<std::uint64_t>(used_today_) + units > daily_limit_) {
    return AgentError::daily_budget_exceeded(used_today_, daily_limit_);
  }
  refill_locked();
  if (available_requests_ == 0) return AgentError::rate_limited();
  --available_requests_;
  return Admitted{};
}

void ApiGate::record_usage(std::uint32_t units) {
  std::lock_guard lock(mu_);
  reset_if_new_day_locked();
  // Saturates at the 32-bit maximum; wrapping would make a spent budget look unused.
  const std::uint64_t sum = static_cast<std::uint64_t>(used_today_) + units;
  used_today_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

void ApiGate::refill_request_tokens() {
  std::lock_guard lock(mu_);
  refill_locked();
}

void ApiGate::reset_daily_budget_if_new_day() {
  std::lock_guard lock(mu_);
  reset_if_new_day_locked();
}

std::uint32_t ApiGate::used_today() {
  std::lock_guard lock(mu_);
  reset_if_new_day_locked();
  return used_today_;
}

float ApiGate::usage_percent() {
  // used_today locks mu_ itself, so it must not be held here. 150 units used of 100 give 150
  // percent.
  const std::uint32_t used = used_today();
  if (daily_limit_ == 0) return 100.0f;
  return static_cast<float>(used) / static_cast<float>(daily_limit_) * 100.0f;
}

bool ApiGate::is_exhausted() { return used_today() >= daily_limit_; }

std::uint32_t ApiGate::available_requests() {
  std::lock_guard lock(mu_);
  refill_locked();
  return available_requests_;
}

// The stored values as they stand, without a refill or day change first.
ApiGate::State ApiGate::state() const {
  std::lock_guard lock(mu_);
  return State{refill_interval_, last_refill_, request_cap_, available_requests_, current_day_, daily_limit_,
               used_today_};
}

}  // namespace orlix::agent
