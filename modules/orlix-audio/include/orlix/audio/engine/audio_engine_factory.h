// The audio thread's source of microphone engines: an AudioEngine on one device layer per call.
//   AudioEngineFactory factory(pulse_host);
//   auto engine = factory.create(config, recordings_dir);
// Called from the audio thread (and, for list_devices, from a command); the device layer must outlive the
// factory and every engine it made.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/result.h"

namespace orlix::audio {

class AudioEngineFactory final : public MicrophoneEngineFactory {
 public:
  explicit AudioEngineFactory(AudioDeviceHost& host) : host_(host) {}
  // AudioEngine::create and its errors.
  Result<std::unique_ptr<MicrophoneEngine>> create(const AudioConfig& config,
                                                   const std::filesystem::path& output_dir) override;
  // AudioEngine::list_devices.
  Result<std::vector<std::string>> list_devices() override;

 private:
  AudioDeviceHost& host_;
};

}  // namespace orlix::audio
