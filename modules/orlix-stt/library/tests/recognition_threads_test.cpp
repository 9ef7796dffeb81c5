/*
 * Checks, on threads narrowed to ever more cores, that recognition_threads() follows the calling
 * thread's allowance up to kMaxRecognitionThreads.
 */
#include "recognition_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include "thread_on_cores.h"

namespace orlix::stt {
namespace {

TEST(RecognitionThreads, AsManyAsTheCoresTheProcessMayUseAtMostFour) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  const int available = CPU_COUNT(&allowed);
  for (const int cores : {1, 2, 3, 4, 6}) {
    // The sizes ascend, so the first one too large ends the loop: with two cores available, only 1
    // and 2 are checked.
    if (cores > available) break;
    EXPECT_EQ(testing::on_cores(cores, [] { return recognition_threads(); }),
              std::min(cores, kMaxRecognitionThreads))
        << cores << " cores";
  }
}

}  // namespace
}  // namespace orlix::stt
