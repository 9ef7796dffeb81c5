// What the application needs of the microphone capture service: to create one for a chosen input device, to
// start, claim and stop a durable capture, to know whether a capture is in progress, to prewarm the input, to
// hand a capture's live frames and rate to a live transcription session, and to let the liveness watchdog see
// the microphone's own samples. The audio service itself (its dedicated audio thread, the capture engine)
// implements these; until a build has one, the state is built without a factory and recording stays
// unavailable.
//   if (auto started = service->start(owner_key, "voice-note", CaptureMode::MicOnly); !started) return ...;
//   auto claim = service->begin_recording_operation("stop");  if (!claim) return claim.error();
//   auto recording = service->stop();                          // the claim is released afterwards
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/capture_mode.h"
#include "contracts/watch.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/error.h"
#include "orlix/core/result.h"

// Declared only: callers that read the frames include the capture engine's header themselves.
namespace orlix::audio {
struct CaptureChunk;
}

namespace orlix::contracts {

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

// The single stop-or-cancel slot of a capture, held while one stop or cancel runs; destroying it frees the slot.
class RecordingOperationClaim {
 public:
  virtual ~RecordingOperationClaim() = default;
};

// The newest buffer of the running capture's microphone samples, before any system sound is mixed in; empty
// before the first buffer and after the capture ends.
using InputSamples = std::optional<std::vector<std::int16_t>>;

class AudioService {
 public:
  // Destroying the last handle shuts the service's audio thread down.
  virtual ~AudioService() = default;
  // True while a capture runs, is being finalised, or a stop or cancel has claimed it. Safe from any thread.
  virtual bool capture_in_progress() const = 0;
  // The three flags behind capture_in_progress(), read with acquire ordering.
  virtual bool capture_active() const = 0;
  virtual bool finalizing() const = 0;
  virtual bool operation_in_progress() const = 0;
  // Raised by one after every confirmed start; identifies the capture running now.
  virtual std::uint64_t capture_generation() const = 0;

  // Starts a durable capture for `owner_key` from `source` (the recovery context of its sidecar) in `mode`.
  // Validation "Recovery owner cannot be empty" / "Recovery context is invalid"; Audio "Audio capture is
  // already active or finalizing"; otherwise the audio thread's answer. Blocks until the thread answers.
  virtual Status start(std::string_view owner_key, std::string_view source, CaptureMode mode) = 0;
  // Claims the single stop-or-cancel slot for `op`: Audio "Recording {op} already in progress" while another
  // claim holds it, "No active recording" when no capture runs.
  virtual Result<std::unique_ptr<RecordingOperationClaim>> begin_recording_operation(std::string_view op) = 0;
  // Stops and finalises the capture; callers hold the claim of begin_recording_operation("stop"). Blocks.
  virtual Result<audio::RecordingResultDto> stop() = 0;
  // Discards the capture and its recovery sidecar; callers hold the claim of begin_recording_operation("cancel").
  // Blocks; fails like stop().
  virtual Status cancel_claimed() = 0;
  // Pause and resume the running capture on the audio thread; Audio "No active recording" when none runs,
  // otherwise fail like stop(). Block until the thread answers.
  virtual Status pause() = 0;
  virtual Status resume() = 0;
  // A receiver of the microphone's own samples (see InputSamples).
  virtual WatchReceiver<InputSamples> input_samples() const = 0;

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

// The rate that a capture's consumers assume when the service cannot tell its own (its thread gone or silent,
// or no input opened yet).
inline constexpr std::uint32_t kFallbackCaptureSampleRateHz = 44100;

// `service.sample_rate()`, or kFallbackCaptureSampleRateHz when that fails or knows no rate.
inline std::uint32_t capture_sample_rate_or_fallback(AudioService& service) {
  const auto rate = service.sample_rate();
  return rate && *rate != 0 ? *rate : kFallbackCaptureSampleRateHz;
}

class AudioServiceFactory {
 public:
  virtual ~AudioServiceFactory() = default;
  // Starts a service for `config` that writes its recordings into `recordings_dir`; an Audio error when the
  // device or the audio thread cannot be set up.
  virtual Result<std::shared_ptr<AudioService>> create(const AudioServiceConfig& config,
                                                       const std::filesystem::path& recordings_dir) = 0;
  // The names of the input devices, in the order the device layer lists them; the device layer's error.
  virtual Result<std::vector<std::string>> list_input_devices() = 0;
};

}  // namespace orlix::contracts
