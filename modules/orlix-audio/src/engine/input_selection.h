// How a new engine picks its input: the configured device by name (else the system default), then a stream
// configuration that device supports, then the logical channel count of the samples it will produce.
// Called on the audio thread; every step may block on the device layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/result.h"

namespace orlix::audio {

struct InputChoice {
  std::shared_ptr<AudioDevice> device;
  StreamConfig stream_config;  // the chosen rate and the device's channel count
  SampleFormat format = SampleFormat::F32;
  AudioConfig config;  // the request with sample_rate and channels rewritten to what was chosen
};

// The configured device when one matches `preferred` (trimmed; blank or "default" in any case means none),
// otherwise the system default. Audio "No input device available" when there is no default either.
Result<std::shared_ptr<AudioDevice>> select_input_device(AudioDeviceHost& host,
                                                         const std::optional<std::string>& preferred);

// Device, configuration and channel reconciliation for `requested`, with their log lines. Errors (Audio):
// "No input device available", "Failed to get supported configs: {}", "No supported input config found".
Result<InputChoice> choose_input(AudioDeviceHost& host, const AudioConfig& requested);

// Names of the devices that report at least one input configuration, in the layer's order; devices whose
// configurations or name cannot be read are skipped. Audio "Failed to enumerate devices: {}".
Result<std::vector<std::string>> list_input_device_names(AudioDeviceHost& host);

}  // namespace orlix::audio
