// What one capture's data callback owns and does with every block the device delivers: convert to 16-bit
// PCM, meter, cut into live chunks scored for speech, broadcast them, and hand the block to the WAV writer.
// Built by the engine at start and moved into the stream's callback; it lives as long as the stream.
//
// Threads: on_block runs on the device's I/O thread and never waits. It takes the chunk buffer, the detector
// and the engine's statistics only with try_lock; a block that meets a busy lock skips the step that needs
// it but always reaches the WAV writer (unless the capture is paused, when it leaves no trace at all).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "orlix/audio/device/audio_device_host.h"
#include "orlix/audio/engine/broadcast_channel.h"
#include "orlix/audio/engine/durable_writer.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/audio/vad/voice_activity_detector.h"

namespace orlix::audio {

struct CaptureStats {
  std::uint64_t speech_samples = 0;  // samples of this capture in chunks counted as speech
  float level = 0;                   // of the last metered block, full scale 1
};

// The engine state that both the audio thread and the data callback reach.
struct SharedCaptureState {
  std::atomic<bool> paused{false};
  std::atomic<std::uint64_t> frames_captured{0};  // frames appended to the chunk buffer this capture
  std::mutex stats_mu;
  CaptureStats stats;  // guarded by stats_mu
};

struct CaptureCallbackSettings {
  std::uint16_t device_channels = 1;
  std::uint16_t logical_channels = 1;
  std::uint32_t chunk_samples = 1600;  // at least 1
  std::uint32_t sample_rate = 16000;   // at least 1
  bool downmix = false;
  bool vad_enabled = true;
  float vad_threshold = 0.3f;
};

class CaptureCallback {
 public:
  CaptureCallback(CaptureCallbackSettings settings, std::shared_ptr<SharedCaptureState> shared,
                  DurableWriterInput writer, BroadcastSender<CaptureChunk> chunks);

  void on_block(const SampleBlock& block);

  // Held by tests to play a busy chunk buffer or detector; the callback itself only try-locks them.
  std::mutex& chunk_buffer_mutex() { return chunk_mu_; }
  std::mutex& detector_mutex() { return vad_mu_; }

 private:
  void cut_chunks(float block_level);

  const CaptureCallbackSettings settings_;
  const std::shared_ptr<SharedCaptureState> shared_;
  DurableWriterInput writer_;
  BroadcastSender<CaptureChunk> chunks_;
  std::mutex chunk_mu_;
  std::vector<std::int16_t> chunk_buffer_;  // guarded by chunk_mu_
  std::mutex vad_mu_;
  VoiceActivityDetector vad_;  // guarded by vad_mu_
};

}  // namespace orlix::audio
