/*
 * Counts the cores in the affinity mask and bounds the result.
 */
#include "recognition_threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace orlix::stt {

int recognition_threads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                  ? CPU_COUNT(&allowed)
                  : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() may return 0 when it cannot tell; that becomes one thread.
  return std::clamp(cores, 1, kMaxRecognitionThreads);
}

}  // namespace orlix::stt
