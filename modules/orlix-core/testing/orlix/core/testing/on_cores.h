// While it lives, the calling thread runs on `count` of the cores this process may use (all of them when it may
// use fewer), and so do the threads and processes it starts meanwhile (they inherit its mask, and keep it; the
// thread gets its own back at the end). The cores are consecutive ones of the allowed set, the first chosen by
// process id, so that copies of a test started together spread over the cores. For tests that run the speech
// model: held to one core (OnOneCore), a run computes on one thread, and copies on a crowded machine share the
// cores without the model's threads spinning against each other.
//   { OnOneCore one_core; session = start_session(); }
#pragma once

#include <sched.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace orlix::testing {

class OnCores {
 public:
  explicit OnCores(std::size_t count) {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof(allowed_), &allowed_) != 0) return;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) cores.push_back(cpu);
    }
    if (cores.empty()) return;
    cpu_set_t some;
    CPU_ZERO(&some);
    const auto first = static_cast<std::size_t>(getpid()) % cores.size();
    for (std::size_t i = 0; i < count && i < cores.size(); ++i) CPU_SET(cores[(first + i) % cores.size()], &some);
    narrowed_ = sched_setaffinity(0, sizeof(some), &some) == 0;
  }
  ~OnCores() {
    if (narrowed_) sched_setaffinity(0, sizeof(allowed_), &allowed_);
  }
  OnCores(const OnCores&) = delete;
  OnCores& operator=(const OnCores&) = delete;

 private:
  cpu_set_t allowed_;
  bool narrowed_ = false;
};

class OnOneCore : public OnCores {
 public:
  OnOneCore() : OnCores(1) {}
};

}  // namespace orlix::testing
