// Runs numbered jobs on a few threads of their own, starting them in order, so that a slow transfer does not
// hold back the next one while no more than `width` run at once.
//   assets::run_in_parallel(part_count, 2, OnFailure::StopTheRest, [&](std::size_t i, std::stop_token stop) {
//     return send_part(i, stop);     // false: this job failed
//   });
// With StopTheRest, the first failure starts no further job and requests a stop of those still running; the
// call returns once every started job has returned, so nothing outlives what the jobs borrow.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stop_token>
#include <thread>
#include <vector>

namespace orlix::sync::assets {

enum class OnFailure { Continue, StopTheRest };

template <class Job>
void run_in_parallel(std::size_t count, std::size_t width, OnFailure on_failure, Job job) {
  std::atomic<std::size_t> next{0};
  std::stop_source stop;
  auto work = [&] {
    for (;;) {
      if (stop.stop_requested()) return;
      const std::size_t index = next.fetch_add(1);
      if (index >= count) return;
      if (!job(index, stop.get_token()) && on_failure == OnFailure::StopTheRest) stop.request_stop();
    }
  };
  std::vector<std::jthread> threads;
  const std::size_t threads_needed = std::min(width, count);
  for (std::size_t i = 1; i < threads_needed; ++i) threads.emplace_back(work);
  if (threads_needed > 0) work();
}

}  // namespace orlix::sync::assets
