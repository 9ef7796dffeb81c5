// What a system-audio capture shares with its receiver and with the handler on the source's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "system/system_audio_ring.h"

namespace orlix::audio::detail {

struct SystemAudioShared {
  explicit SystemAudioShared(std::size_t ring_capacity) : ring(ring_capacity) {}

  std::atomic<bool> is_capturing{false};
  std::mutex ring_mutex;
  SystemAudioRing ring;  // guarded by ring_mutex
  std::mutex rate_mutex;
  std::optional<std::uint32_t> verified_rate;  // guarded by rate_mutex
};

}  // namespace orlix::audio::detail
