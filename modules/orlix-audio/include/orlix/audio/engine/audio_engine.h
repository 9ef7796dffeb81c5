// The microphone engine on the audio-device layer. Creation picks the input device (the configured one by
// name, else the system default) and a stream configuration it supports; each capture then runs an input
// stream whose callback converts every block to 16-bit PCM, meters it, cuts it into chunks scored for speech,
// broadcasts them, and hands every block to the durable WAV writer.
//   auto engine = AudioEngine::create(host, {.device_name = saved_mic}, recordings_dir);
//   auto started = (*engine)->start_capture(context);      // chunks + recovery lease
//   ... started->chunks.try_recv() ...
//   auto result = (*engine)->stop();                        // finalized WAV and its figures
// Threads: every operation is called from the audio thread, one at a time; the data callback runs on the
// device's thread and never waits for the audio thread (it only try-locks what they share). The observers
// may be called from any thread. All log lines go to the "orlix_audio::engine" target.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/audio/engine/durable_writer_slot.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/audio/engine/recording_file.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/core/result.h"

namespace orlix::audio {

enum class CaptureState : std::uint8_t { Idle = 0, Recording = 1, Paused = 2 };

struct SharedCaptureState;

class AudioEngine final : public MicrophoneEngine {
 public:
  // Chooses device and configuration for `config`; the engine keeps the adjusted copy (config()). Errors
  // (Audio): "No input device available", "Failed to get supported configs: {}", "No supported input config
  // found". A configured device that is absent only gives a warning and the default device. A missing or
  // vanished device (the first text, or a device layer's failure behind the second) is of the
  // AudioDeviceUnavailable kind, as are the starts that fail because the device went away.
  static Result<std::unique_ptr<AudioEngine>> create(AudioDeviceHost& host, const AudioConfig& config,
                                                     std::filesystem::path output_dir);
  // Names of all input devices in the layer's order; Audio "Failed to enumerate devices: {}".
  static Result<std::vector<std::string>> list_devices(AudioDeviceHost& host);

  // Stops a running stream; a WAV still being written is left for the start-up recovery.
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  const AudioConfig& config() const override { return config_; }

  // Reserves the WAV file in the output folder, takes the recovery lease when `context` is given (IO errors
  // of begin_capture_recovery, the reservation then removed) and runs start_prepared.
  Result<StartedCapture> start_capture(std::optional<RecoveryContext> context) override;
  // Starts the capture on a reserved file. On failure everything it made is undone (the WAV file removed,
  // the lease discarded) and the error returned: Audio "Chunk duration holds no audio samples", the durable
  // writer's start errors, "Unsupported sample format: {}", "Failed to build stream: {}", "Failed to start
  // stream: {}". A stream still left from an earlier capture is dropped with a warning first.
  Result<StartedCapture> start_prepared(PreparedRecording prepared, std::optional<CaptureRecoveryLease> lease);
  // Stops the stream and returns to idle whatever happens, then finalizes the WAV and computes duration and
  // speech ratio. Errors: those of the writer slot and the writer's finish; Audio "Durable recording writer
  // exited without finalizing".
  Result<RecordingResult> stop() override;
  // Drops the stream, discards the WAV (a failure is logged) and resets the statistics.
  void cancel() override;
  // The stream keeps running while paused; its blocks are dropped before they are metered or written.
  void pause() override;
  void resume() override;
  // Opens the input for `hold` on the calling thread and discards its samples. Only F32, I16 and U16 devices;
  // Audio "Unsupported sample format for input prewarm: {}", "Failed to build prewarm stream: {}", "Failed to
  // start prewarm stream: {}".
  Status prewarm_input(std::chrono::milliseconds hold) override;

  const std::filesystem::path& output_dir() const { return output_dir_; }
  const StreamConfig& stream_config() const { return stream_config_; }
  SampleFormat sample_format() const { return sample_format_; }
  CaptureState capture_state() const;
  bool is_paused() const;
  std::optional<std::chrono::steady_clock::time_point> started_at() const;
  // Level of the last metered block, full scale 1.
  float level() const;
  std::uint64_t speech_samples() const;
  std::uint64_t frames_captured() const;
  bool has_stream() const;
  bool has_durable_writer() const { return durable_writer_.is_active(); }

 private:
  AudioEngine(std::shared_ptr<AudioDevice> device, StreamConfig stream_config, SampleFormat format,
              AudioConfig config, std::filesystem::path output_dir);

  void set_state(CaptureState state);
  void reset_stats();
  Result<StartedCapture> fail_start(error::Error e, std::optional<CaptureRecoveryLease>& lease);
  void cancel_writer_after_failure(const char* message);

  const std::filesystem::path output_dir_;
  AudioConfig config_;
  // Always set by create(); an engine without one (fed samples from elsewhere) refuses to start or prewarm.
  const std::shared_ptr<AudioDevice> device_;
  const StreamConfig stream_config_;
  const SampleFormat sample_format_;
  const std::shared_ptr<SharedCaptureState> shared_;

  mutable std::mutex state_mu_;
  CaptureState state_ = CaptureState::Idle;                           // guarded by state_mu_
  std::optional<std::chrono::steady_clock::time_point> started_at_;  // guarded by state_mu_

  // Declared before the stream so that the stream (and with it the writer's input) goes first.
  DurableWriterSlot durable_writer_;
  mutable std::mutex stream_mu_;
  std::unique_ptr<InputStream> stream_;  // guarded by stream_mu_
};

}  // namespace orlix::audio
