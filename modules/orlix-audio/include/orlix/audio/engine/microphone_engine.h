// The microphone engine as the audio thread sees it: created for a configuration, it starts a capture into a
// durable WAV file (with its recovery lease), broadcasts the live chunks, pauses, resumes, cancels, stops with
// the recording's figures, and can briefly open the input to prewarm it. AudioEngine is the implementation on
// the audio-device layer; the audio service's tests drive fakes of these interfaces.
// Every operation is called from the audio thread only; the capture itself runs on the device's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orlix/audio/engine/broadcast_channel.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/core/result.h"

namespace orlix::audio {

// The engine's configuration; the application asks for 16000 Hz, 100 ms chunks, threshold 0.3, mono,
// detection on, and the saved microphone name if any.
struct AudioConfig {
  std::optional<std::string> device_name;
  std::uint32_t sample_rate = 16000;
  std::uint32_t chunk_duration_ms = 100;
  float vad_threshold = 0.3f;
  std::uint16_t channels = 1;
  bool vad_enabled = true;
  friend bool operator==(const AudioConfig&, const AudioConfig&) = default;
};

// One live chunk of the capture.
struct CaptureChunk {
  std::vector<std::int16_t> samples;  // exactly chunk_samples interleaved samples
  std::uint64_t timestamp_ms = 0;     // frames captured so far * 1000 / sample rate
  float level = 0;                    // RMS, full scale 1
  bool is_speech = true;
};

inline constexpr std::size_t kCaptureChunkChannelCapacity = 128;

// A finished capture as the engine's stop reports it.
struct RecordingResult {
  std::filesystem::path path;
  std::uint64_t samples_written = 0;  // silence included
  std::uint64_t duration_ms = 0;
  std::uint64_t overrun_samples = 0;
  float speech_ratio = 0;  // 0 to 1
};

// What a successful start hands back: the chunks (subscribed before the first one was sent) and the recovery
// lease when the start had a recovery context.
struct StartedCapture {
  BroadcastReceiver<CaptureChunk> chunks;
  std::optional<CaptureRecoveryLease> lease;
};

class MicrophoneEngine {
 public:
  virtual ~MicrophoneEngine() = default;

  // The configuration as chosen for the device (rate and logical channel count may differ from the request).
  virtual const AudioConfig& config() const = 0;
  std::uint32_t sample_rate() const { return config().sample_rate; }

  // Reserves the WAV file, takes the recovery lease when `context` is given, and starts the input stream.
  virtual Result<StartedCapture> start_capture(std::optional<RecoveryContext> context) = 0;
  // Stops the stream, finalizes the WAV file and computes the figures.
  virtual Result<RecordingResult> stop() = 0;
  // Drops the stream and discards the WAV file; failures are logged, never returned.
  virtual void cancel() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Opens the input for `hold`, discarding what it delivers.
  virtual Status prewarm_input(std::chrono::milliseconds hold) = 0;
};

// Creates engines; the audio thread asks for a new one at every start and after a transient device error.
class MicrophoneEngineFactory {
 public:
  virtual ~MicrophoneEngineFactory() = default;
  virtual Result<std::unique_ptr<MicrophoneEngine>> create(const AudioConfig& config,
                                                           const std::filesystem::path& output_dir) = 0;
  // The names of all input devices, in the layer's order; Audio "Failed to enumerate devices: {}".
  virtual Result<std::vector<std::string>> list_devices() = 0;
};

}  // namespace orlix::audio
