#include "system/system_audio_ring.h"

#include <algorithm>

namespace orlix::audio::detail {

SystemAudioRing::SystemAudioRing(std::size_t capacity) : data_(std::max<std::size_t>(capacity, 1), 0.0f) {}

void SystemAudioRing::write(std::span<const float> samples) {
  const std::size_t unread_before = available();
  for (const float sample : samples) {
    data_[write_index_] = sample;
    write_index_ = (write_index_ + 1) % data_.size();
  }
  // Everything unread plus what was just written should be readable; whatever the wrapped indices no longer
  // count is gone.
  overwritten_ += unread_before + samples.size() - available();
}

std::size_t SystemAudioRing::available() const {
  return write_index_ >= read_index_ ? write_index_ - read_index_ : write_index_ + data_.size() - read_index_;
}

std::vector<float> SystemAudioRing::read(std::size_t max) {
  const std::size_t count = std::min(max, available());
  std::vector<float> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(data_[read_index_]);
    read_index_ = (read_index_ + 1) % data_.size();
  }
  return out;
}

std::uint64_t SystemAudioRing::take_overwritten() {
  const std::uint64_t count = overwritten_;
  overwritten_ = 0;
  return count;
}

}  // namespace orlix::audio::detail
