/*
 * Supplies the SteadyClock backed by the standard steady clock, as one shared instance created on
 * first use. Its sleep_until blocks the calling thread and always returns true.
 */
#include "orlix/core/steady_clock.h"

#include <thread>

namespace orlix::time {
namespace {

class SystemSteadyClock final : public SteadyClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  bool sleep_until(time_point deadline) override {
    std::this_thread::sleep_until(deadline);
    return true;
  }
};

}  // namespace

SteadyClock& system_steady_clock() {
  static SystemSteadyClock clock;
  return clock;
}

}  // namespace orlix::time
