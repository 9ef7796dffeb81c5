// Receives every buffer of one started loopback stream on the source's thread: checks the format of the first
// buffer once (logging it and keeping its rate as the verified rate), converts each buffer to float samples
// and appends them to the ring. Buffers that arrive while the capture is not capturing are dropped.
#pragma once

#include <atomic>
#include <memory>

#include "orlix/audio/system/loopback_source.h"
#include "system/system_audio_shared.h"

namespace orlix::audio::detail {

class SystemAudioHandler {
 public:
  explicit SystemAudioHandler(std::shared_ptr<SystemAudioShared> shared)
      : shared_(std::move(shared)), format_seen_(std::make_shared<std::atomic<bool>>(false)) {}

  void operator()(const LoopbackBuffer& buffer) const;

 private:
  void check_format(const LoopbackBuffer& buffer) const;

  std::shared_ptr<SystemAudioShared> shared_;
  std::shared_ptr<std::atomic<bool>> format_seen_;  // shared by the copies the source keeps
};

}  // namespace orlix::audio::detail
