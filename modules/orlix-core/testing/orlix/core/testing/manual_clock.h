// A wall clock that stands still until the test moves it. Safe from any thread, so code under test may read it
// from its workers while the test sets it.
#pragma once

#include <chrono>
#include <mutex>

#include "orlix/core/clock.h"

namespace orlix::time::testing {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Timestamp start = Timestamp{}) : now_(start) {}

  Timestamp now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  void set(Timestamp at) {
    std::lock_guard lock(mu_);
    now_ = at;
  }
  void advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(mu_);
    now_ += by;
  }

 private:
  mutable std::mutex mu_;
  Timestamp now_;
};

}  // namespace orlix::time::testing
