#include "live_transcript/live_preview.h"

#include <utility>

namespace orlix::live_transcript {

LivePreview::LivePreview() : tx_(std::string()), rx_(tx_.subscribe()) {}

std::uint64_t LivePreview::next_sequence() {
  std::lock_guard lock(mu_);
  return ++sequence_;
}

std::uint64_t LivePreview::sequence() const {
  std::lock_guard lock(mu_);
  return sequence_;
}

bool LivePreview::publish_if_current(std::uint64_t sequence, std::string text) {
  std::lock_guard lock(mu_);
  if (sequence != sequence_) return false;
  tx_.send(std::move(text));
  return true;
}

void LivePreview::clear() {
  std::lock_guard lock(mu_);
  tx_.send(std::string());
}

std::string LivePreview::supersede() {
  std::lock_guard lock(mu_);
  ++sequence_;
  std::string last = rx_.borrow();
  tx_.send(std::string());
  return last;
}

std::string LivePreview::current() const {
  std::lock_guard lock(mu_);
  return rx_.borrow();
}

contracts::WatchReceiver<std::string> LivePreview::subscribe() const {
  std::lock_guard lock(mu_);
  return rx_;
}

}  // namespace orlix::live_transcript
