// What the application state needs of the microphone capture service: to create one for a chosen input
// device, to know whether a capture is in progress, to prewarm the input, and to hand a capture's live frames
// and rate to a live transcription session. The audio service itself (its
// dedicated audio thread, the capture engine) implements these; until a build has one, the state is built
// without a factory and recording stays unavailable.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/watch.h"
#include "orlix/core/error.h"
#include "orlix/core/result.h"

// Declared only: callers that read the frames include the capture engine's header themselves.
namespace orlix::audio {
struct CaptureChunk;
}

namespace orlix::app {

// How the state asks for a service. Only `preferred_device` ever varies; the other values are the capture
// settings of the application. The meanings of the three switches belong to the audio service.
struct AudioServiceConfig {
  std::optional<std::string> preferred_device;  // absent: the system default input
  std::uint32_t sample_rate_hz = 16000;
  std::uint32_t chunk_duration_ms = 100;
  float vad_threshold = 0.3f;
  std::array<bool, 3> switches{true, false, true};
  friend bool operator==(const AudioServiceConfig&, const AudioServiceConfig&) = default;
};

class AudioService {
 public:
  // Destroying the last handle shuts the service's audio thread down.
  virtual ~AudioService() = default;
  // True while a capture runs, is being finalised, or a stop or cancel has claimed it. Safe from any thread.
  virtual bool capture_in_progress() const = 0;
  // Opens the input once so that the first capture starts fast; blocks until the audio thread answers.
  // Fails with "Audio thread not running", "Audio thread crashed" or the audio thread's own error.
  virtual Status prewarm_input() = 0;
  // A receiver of the live frames: the newest chunk of the running capture, empty between captures.
  virtual WatchReceiver<std::optional<audio::CaptureChunk>> chunks() const = 0;
  // The capture rate of the current input, 0 before the service has opened one; fails as prewarm_input().
  virtual Result<std::uint32_t> sample_rate() = 0;
  // The level of the latest captured chunk (RMS, full scale 1.0); 0 while no capture runs. Safe from any
  // thread; never waits.
  virtual float level() const { return 0.0f; }
  // Hands externally produced 16-bit PCM to the service; a service without an external input refuses with
  // Audio "External PCM is unavailable on this audio service". Never waits.
  virtual Status push_chunk(std::vector<std::int16_t> samples) {
    (void)samples;
    return error::Error::audio("External PCM is unavailable on this audio service");
  }
};

class AudioServiceFactory {
 public:
  virtual ~AudioServiceFactory() = default;
  // Starts a service for `config` that writes its recordings into `recordings_dir`; an Audio error when the
  // device or the audio thread cannot be set up.
  virtual Result<std::shared_ptr<AudioService>> create(const AudioServiceConfig& config,
                                                       const std::filesystem::path& recordings_dir) = 0;
};

}  // namespace orlix::app
