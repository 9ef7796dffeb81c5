/*
 * Gives commands rising numbers and lets each act when its number is the lowest still in the lane.
 * A place shares ownership of its lane; leaving erases the number and wakes the waiters, which
 * test again under the mutex.
 */
#include "app/dictation_lane.h"

#include <utility>

namespace orlix::app {

DictationLanePlace::DictationLanePlace(DictationLanePlace&& other) noexcept
    : lane_(std::move(other.lane_)), number_(std::exchange(other.number_, 0)) {}

DictationLanePlace& DictationLanePlace::operator=(DictationLanePlace&& other) noexcept {
  if (this != &other) {
    leave();
    lane_ = std::move(other.lane_);
    number_ = std::exchange(other.number_, 0);
  }
  return *this;
}

bool DictationLanePlace::has_turn() const { return lane_ == nullptr || lane_->has_turn(number_); }

std::function<bool(std::stop_token)> DictationLanePlace::turn_wait() const {
  if (lane_ == nullptr) return [](std::stop_token) { return true; };
  // The copied shared_ptr keeps the lane alive for the wait, even if the place is gone by then.
  return [lane = lane_, number = number_](std::stop_token stop) { return lane->wait_for_turn(number, std::move(stop)); };
}

void DictationLanePlace::leave() {
  if (auto lane = std::exchange(lane_, nullptr)) lane->leave(number_);
}

DictationLanePlace DictationLane::arrive() {
  std::lock_guard lock(mu_);
  const std::uint64_t number = ++last_number_;
  in_lane_.insert(number);
  return DictationLanePlace(shared_from_this(), number);
}

bool DictationLane::has_turn(std::uint64_t number) const {
  std::lock_guard lock(mu_);
  return first_locked(number);
}

bool DictationLane::wait_for_turn(std::uint64_t number, std::stop_token stop) {
  std::unique_lock lock(mu_);
  return changed_.wait(lock, stop, [&] { return first_locked(number); });
}

void DictationLane::leave(std::uint64_t number) {
  {
    std::lock_guard lock(mu_);
    in_lane_.erase(number);
  }
  // Every waiter is woken, since notify_one might pick one whose turn has not come and leave the
  // next in line asleep.
  changed_.notify_all();
}

}  // namespace orlix::app
