// Runs `work` on a new thread that may use only the first `cores` of the cores this process may use, and
// hands back what it returns: what a process held to that many cores (a container's CPU set, `taskset`) sees.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <thread>

namespace orlix::stt::testing {

template <class Work>
auto on_cores(int cores, Work work) {
  std::optional<decltype(work())> result;
  std::thread probe([&] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
    result.emplace(work());
  });
  probe.join();
  return result;
}

}  // namespace orlix::stt::testing
