// The agent's task counters and call latencies, fed by the capture and enrichment steps through LatencyTimer
// and read by the metrics command.
//   auto timer = agent::LatencyTimer::start(clock);
//   ... the AI call ...
//   std::move(timer).record(metrics, /*success=*/true);
// Lock-free: every update is a separate relaxed atomic operation, so a snapshot may combine counters from
// slightly different moments. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "orlix/core/steady_clock.h"

namespace orlix::agent {

// What the metrics command reports, derived from one reading of each counter.
struct MetricsSnapshot {
  std::uint64_t tasks_created = 0;
  std::uint64_t tasks_completed = 0;
  std::uint64_t tasks_failed = 0;
  std::uint64_t tasks_cancelled = 0;
  std::uint64_t queue_depth = 0;
  double avg_latency_ms = 0;   // 0 without samples
  double success_rate = 100;   // percent; 100 when nothing completed or failed
  std::uint64_t uptime_secs = 0;
  friend bool operator==(const MetricsSnapshot&, const MetricsSnapshot&) = default;
};

class AgentMetrics {
 public:
  static constexpr std::uint64_t kNoLatency = std::numeric_limits<std::uint64_t>::max();

  // Every counter 0, the minimum latency kNoLatency, started at `started_at`.
  explicit AgentMetrics(time::SteadyClock::time_point started_at) : started_at_(started_at) {}

  // Counts one task as completed or failed and adds its latency as a sample (a failure before the timed call
  // started is recorded with 0 ms).
  void record(std::uint64_t latency_ms, bool success);

  // The counters with the derived values; uptime in whole seconds since creation, 0 if `now` is earlier.
  MetricsSnapshot snapshot(time::SteadyClock::time_point now) const;

  std::uint64_t min_latency_ms() const { return min_latency_ms_.load(std::memory_order_relaxed); }
  std::uint64_t max_latency_ms() const { return max_latency_ms_.load(std::memory_order_relaxed); }
  std::uint64_t total_latency_ms() const { return total_latency_ms_.load(std::memory_order_relaxed); }
  std::uint64_t latency_samples() const { return latency_samples_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> tasks_created_{0};    // advanced by no operation yet; reported
  std::atomic<std::uint64_t> tasks_completed_{0};
  std::atomic<std::uint64_t> tasks_failed_{0};
  std::atomic<std::uint64_t> tasks_cancelled_{0};  // advanced by no operation yet; reported
  std::atomic<std::uint64_t> queue_depth_{0};      // advanced by no operation yet; reported
  std::atomic<std::uint64_t> total_latency_ms_{0};
  std::atomic<std::uint64_t> latency_samples_{0};
  std::atomic<std::uint64_t> min_latency_ms_{kNoLatency};
  std::atomic<std::uint64_t> max_latency_ms_{0};
  const time::SteadyClock::time_point started_at_;
};

// Times one operation on `clock`, which must outlive the timer.
class LatencyTimer {
 public:
  static LatencyTimer start(const time::SteadyClock& clock) { return LatencyTimer(clock, clock.now()); }
  // Records the whole milliseconds since start (0 if the clock reads earlier) into `metrics`.
  void record(AgentMetrics& metrics, bool success) &&;

 private:
  LatencyTimer(const time::SteadyClock& clock, time::SteadyClock::time_point started)
      : clock_(&clock), started_(started) {}
  const time::SteadyClock* clock_;
  time::SteadyClock::time_point started_;
};

}  // namespace orlix::agent
