// A SteadyClock for the paste tests: short waits (the settle and key-hold delays, under a second) move the
// clock straight to their deadline and return, while each wait of a second or more (the clipboard restore)
// is held until the test releases it, so a test can act inside the restore delay. A held wait woken by its
// token returns false at once without moving the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

#include "orlix/core/steady_clock.h"

namespace orlix::testing {

class PasteTestClock : public time::SteadyClock {
 public:
  time_point now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  bool sleep_until(time_point deadline) override { return sleep_until(deadline, {}); }
  bool sleep_until(time_point deadline, std::stop_token wake) override {
    std::unique_lock lock(mu_);
    short_waits_ms_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_).count());
    if (deadline - now_ < std::chrono::seconds(1)) {
      if (now_ < deadline) now_ = deadline;
      return true;
    }
    short_waits_ms_.pop_back();
    const std::uint64_t id = ++next_id_;
    held_.push_back({id, wake});
    changed_.notify_all();
    const std::uint64_t release_at_entry = releases_;
    changed_.wait(lock, wake, [&] { return releases_ > release_at_entry; });
    std::erase_if(held_, [id](const Held& h) { return h.id == id; });
    changed_.notify_all();
    if (releases_ == release_at_entry) return false;  // woken
    if (now_ < deadline) now_ = deadline;
    return true;
  }

  // Blocks until exactly `count` long waits are held and not yet woken (at most 60 s, for a loaded machine;
  // false when they never were).
  bool wait_for_held(int count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::count_if(held_.begin(), held_.end(), [](const Held& h) { return !h.wake.stop_requested(); }) ==
             count;
    });
  }
  // Lets every long wait held now reach its deadline.
  void release_held() {
    std::lock_guard lock(mu_);
    ++releases_;
    changed_.notify_all();
  }
  // The short waits so far, in milliseconds, in the order they were made.
  std::vector<std::int64_t> short_waits_ms() const {
    std::lock_guard lock(mu_);
    return short_waits_ms_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  time_point now_ = time_point{} + std::chrono::hours(1000);
  struct Held {
    std::uint64_t id;
    std::stop_token wake;
  };
  std::vector<Held> held_;
  std::uint64_t next_id_ = 0;
  std::uint64_t releases_ = 0;
  std::vector<std::int64_t> short_waits_ms_;
};

}  // namespace orlix::testing
