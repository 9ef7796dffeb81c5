/*
 * Counts finished tasks and their latencies in atomics, without a lock, and derives averages and
 * rates when a snapshot is asked for. A LatencyTimer measures one task and hands its milliseconds
 * to AgentMetrics::record.
 */
#include "orlix/agent/metrics.h"

#include <chrono>

namespace orlix::agent {
namespace {

// Each counter stands alone and publishes no other data, so no ordering between them is promised;
// a snapshot taken during a record may see only some of its updates.
constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

void AgentMetrics::record(std::uint64_t latency_ms, bool success) {
  (success ? tasks_completed_ : tasks_failed_).fetch_add(1, kRelaxed);
  total_latency_ms_.fetch_add(latency_ms, kRelaxed);
  latency_samples_.fetch_add(1, kRelaxed);
  std::uint64_t seen = min_latency_ms_.load(kRelaxed);
  // A failed exchange reloads `seen`. With a minimum of 50 and a latency of 30, if another thread
  // stores 20 first, the retry sees 30 < 20 is false and stops.
  while (latency_ms < seen && !min_latency_ms_.compare_exchange_weak(seen, latency_ms, kRelaxed)) {
  }
  seen = max_latency_ms_.load(kRelaxed);
  while (latency_ms > seen && !max_latency_ms_.compare_exchange_weak(seen, latency_ms, kRelaxed)) {
  }
}

MetricsSnapshot AgentMetrics::snapshot(time::SteadyClock::time_point now) const {
  MetricsSnapshot s;
  s.tasks_created = tasks_created_.load(kRelaxed);
  s.tasks_completed = tasks_completed_.load(kRelaxed);
  s.tasks_failed = tasks_failed_.load(kRelaxed);
  s.tasks_cancelled = tasks_cancelled_.load(kRelaxed);
  s.queue_depth = queue_depth_.load(kRelaxed);
  const std::uint64_t samples = latency_samples_.load(kRelaxed);
  s.avg_latency_ms =
      samples == 0 ? 0.0 : static_cast<double>(total_latency_ms_.load(kRelaxed)) / static_cast<double>(samples);
  // Cancelled tasks don't count here: 3 completed and 1 failed give 75.0, and nothing finished yet
  // gives 100.0.
  const std::uint64_t finished = s.tasks_completed + s.tasks_failed;
  s.success_rate =
      finished == 0 ? 100.0 : static_cast<double>(s.tasks_completed) / static_cast<double>(finished) * 100.0;
  // A clock reading before the start would give a negative count, which the unsigned cast would
  // turn into a huge one.
  s.uptime_secs = now < started_at_
                      ? 0
                      : static_cast<std::uint64_t>(
                            std::chrono::duration_cast<std::chrono::seconds>(now - started_at_).count());
  return s;
}

// Callable only on an rvalue, as in std::move(timer).record(...), which marks the timer as used
// up.
void LatencyTimer::record(AgentMetrics& metrics, bool success) && {
  const auto now = clock_->now();
  const std::uint64_t elapsed_ms =
      now < started_ ? 0
                     : static_cast<std::uint64_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
  metrics.record(elapsed_ms, success);
}

}  // namespace orlix::agent
