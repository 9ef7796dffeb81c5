#include "recognition_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace orlix::stt {
namespace {

// The count on a thread allowed only the first `cores` of this process's cores.
int threads_on(int cores) {
  int counted = -1;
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
    counted = recognition_threads();
  });
  probe.join();
  return counted;
}

TEST(RecognitionThreads, AsManyAsTheCoresTheProcessMayUseAtMostFour) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  const int available = CPU_COUNT(&allowed);
  for (const int cores : {1, 2, 3, 4, 6}) {
    if (cores > available) break;
    EXPECT_EQ(threads_on(cores), std::min(cores, kMaxRecognitionThreads)) << cores << " cores";
  }
}

}  // namespace
}  // namespace orlix::stt
