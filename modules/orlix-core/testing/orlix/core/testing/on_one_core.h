// While it lives, the calling thread runs on one core of those this process may use, and so do the threads and
// processes it starts meanwhile (they inherit its mask, and keep it; the thread gets its own back at the end).
// Copies of a test take their core by process id, so that copies started together spread over the cores. For
// tests that run the speech model: held to one core, a run computes on one thread, and copies on a crowded
// machine share the cores without the model's threads spinning against each other.
//   { OnOneCore one_core; session = start_session(); }
#pragma once

#include <sched.h>
#include <unistd.h>

#include <vector>

namespace orlix::testing {

class OnOneCore {
 public:
  OnOneCore() {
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
  ~OnOneCore() {
    if (narrowed_) sched_setaffinity(0, sizeof(allowed_), &allowed_);
  }
  OnOneCore(const OnOneCore&) = delete;
  OnOneCore& operator=(const OnOneCore&) = delete;

 private:
  cpu_set_t allowed_;
  bool narrowed_ = false;
};

}  // namespace orlix::testing
