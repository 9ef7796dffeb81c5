/*
 * Tracks numbered starts from their arrival to their end, so that a waiter can block until those
 * up to a given number are gone. Each handle shares ownership of the tracker, and every end wakes
 * the waiters to test the set again.
 */
#include "app/dictation_start_arrivals.h"

#include <utility>

namespace orlix::app {

DictationStartArrival::DictationStartArrival(DictationStartArrival&& other) noexcept
    : arrivals_(std::move(other.arrivals_)), number_(std::exchange(other.number_, 0)) {}

DictationStartArrival& DictationStartArrival::operator=(DictationStartArrival&& other) noexcept {
  if (this != &other) {
    end();
    arrivals_ = std::move(other.arrivals_);
    number_ = std::exchange(other.number_, 0);
  }
  return *this;
}

void DictationStartArrival::end() {
  if (auto arrivals = std::exchange(arrivals_, nullptr)) arrivals->end(number_);
}

DictationStartArrival DictationStartArrivals::arrive() {
  std::lock_guard lock(mu_);
  const std::uint64_t number = ++last_number_;
  on_their_way_.insert(number);
  return DictationStartArrival(shared_from_this(), number);
}

std::optional<std::uint64_t> DictationStartArrivals::latest_on_its_way() const {
  std::lock_guard lock(mu_);
  if (on_their_way_.empty()) return std::nullopt;
  return *on_their_way_.rbegin();
}

bool DictationStartArrivals::wait_until_arrived(std::uint64_t number, std::stop_token stop) {
  std::unique_lock lock(mu_);
  // The set is ordered, so its lowest number decides: waiting for 5 with 6 and 7 on their way
  // returns at once, and starts that arrive later do not prolong the wait.
  return changed_.wait(lock, stop, [&] { return on_their_way_.empty() || *on_their_way_.begin() > number; });
}

void DictationStartArrivals::end(std::uint64_t number) {
  {
    std::lock_guard lock(mu_);
    on_their_way_.erase(number);
  }
  changed_.notify_all();
}

}  // namespace orlix::app
