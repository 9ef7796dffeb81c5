// System audio for the audio thread from a loopback source (on Linux the monitor of the sound server's
// default output), through the system-audio stream of orlix-audio: its two-second ring, its verified rate and
// its stop.
//   auto source = std::make_shared<LoopbackSystemAudioSource>(std::move(loopback));
//   auto input = source->start(16000);   // the audio thread, at a SystemOnly or Mixed start
#pragma once

#include <memory>

#include "audio_service/system_audio_input.h"
#include "orlix/audio/system/loopback_source.h"

namespace orlix::audio_service {

class LoopbackSystemAudioSource final : public SystemAudioSource {
 public:
  explicit LoopbackSystemAudioSource(std::shared_ptr<audio::LoopbackSource> loopback) : loopback_(std::move(loopback)) {}
  // The system-audio stream's errors ("System audio capture is unavailable", the source's failure to open).
  Result<std::unique_ptr<SystemAudioInput>> start(std::uint32_t sample_rate) override;

 private:
  std::shared_ptr<audio::LoopbackSource> loopback_;
};

}  // namespace orlix::audio_service
