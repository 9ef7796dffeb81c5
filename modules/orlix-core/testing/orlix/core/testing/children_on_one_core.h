// While it lives, the processes the calling thread starts run on one core of those this process may use (they
// inherit the thread's mask; the thread gets its own back at the end). A copy's processes take one core by its
// process id, so copies of a test started together spread over the cores. For tests whose child runs the speech
// model: held to one core, its run computes on one thread, and copies on a crowded machine share the cores
// without the model's threads spinning against each other.
//   { ChildrenOnOneCore one_core; session = start_session(); }
#pragma once

#include <sched.h>
#include <unistd.h>

#include <vector>

namespace orlix::testing {

class ChildrenOnOneCore {
 public:
  ChildrenOnOneCore() {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof(allowed_), &allowed_) != 0) return;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) cores.push_back(cpu);
    }
    if (cores.empty()) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[static_cast<std::size_t>(getpid()) % cores.size()], &one);
    narrowed_ = sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  ~ChildrenOnOneCore() {
    if (narrowed_) sched_setaffinity(0, sizeof(allowed_), &allowed_);
  }
  ChildrenOnOneCore(const ChildrenOnOneCore&) = delete;
  ChildrenOnOneCore& operator=(const ChildrenOnOneCore&) = delete;

 private:
  cpu_set_t allowed_;
  bool narrowed_ = false;
};

}  // namespace orlix::testing
