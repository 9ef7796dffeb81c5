/*
 * A first-in, first-out queue of samples: append adds at the back and trims the front down to the
 * limit, take removes from the front, and trimmed samples add to a count that take_dropped hands
 * over and resets.
 */
#include "audio_service/system_audio_backlog.h"

#include <algorithm>

namespace orlix::audio_service {

void SystemAudioBacklog::append(std::span<const float> samples, std::size_t limit) {
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  if (samples_.size() <= limit) return;
  // With 10 waiting, 8 added and a limit of 12, the 6 oldest go.
  const std::size_t excess = samples_.size() - limit;
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(excess));
  dropped_ += excess;
}

std::vector<float> SystemAudioBacklog::take(std::size_t n) {
  std::vector<float> out(n, 0.0f);
  const std::size_t count = std::min(n, samples_.size());
  const auto end = samples_.begin() + static_cast<std::ptrdiff_t>(count);
  std::copy(samples_.begin(), end, out.begin());
  samples_.erase(samples_.begin(), end);
  return out;
}

std::uint64_t SystemAudioBacklog::take_dropped() {
  const std::uint64_t count = dropped_;
  dropped_ = 0;
  return count;
}

void SystemAudioBacklog::clear() {
  samples_.clear();
  dropped_ = 0;
}

}  // namespace orlix::audio_service
