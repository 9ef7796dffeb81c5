// The audio service: the handle through which the core drives audio capture. All capture work runs on one
// dedicated audio thread (audio_thread.h), reached only by commands with one-shot replies; a few atomic
// cells let callers test the capture state without asking the thread.
//   auto service = AudioService::create({.engines = factory, .config = config, .recordings_dir = dir});
//   service->start(owner_key, "voice-note", CaptureMode::MicOnly);
//   { auto claim = service->begin_recording_operation("stop"); if (claim) auto result = service->stop(); }
// Every operation is safe from any thread; the blocking ones wait for the thread's reply, and fail with Audio
// "Audio thread not running" when the thread is gone, or "Audio thread crashed" when it ended before
// answering. Destroying the service shuts its thread down (securing a live capture) and waits up to 10 s.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "contracts/audio_service.h"
#include "contracts/watch.h"
#include "audio_service/audio_inbox.h"
#include "audio_service/audio_thread.h"
#include "audio_service/capture_mode.h"
#include "audio_service/push_samples_sender.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/result.h"

namespace orlix::audio_service {

class AudioService;

// Holds the single stop-or-cancel slot of a service; destroying it frees the slot.
class RecordingOperationGuard final : public contracts::RecordingOperationClaim {
 public:
  RecordingOperationGuard(RecordingOperationGuard&& other) noexcept
      : service_(std::move(other.service_)), armed_(std::exchange(other.armed_, false)) {}
  RecordingOperationGuard& operator=(RecordingOperationGuard&&) = delete;
  ~RecordingOperationGuard() override;

 private:
  friend class AudioService;
  explicit RecordingOperationGuard(std::shared_ptr<AudioService> service) : service_(std::move(service)) {}
  std::shared_ptr<AudioService> service_;
  bool armed_ = true;
};

using ChunkReceiver = contracts::WatchReceiver<std::optional<audio::CaptureChunk>>;

class AudioService final : public contracts::AudioService, public std::enable_shared_from_this<AudioService> {
 public:
  // Starts the audio thread; no device is touched until a start or a prewarm. `push_sender` attaches an
  // external PCM input (a service of the application has none).
  static std::shared_ptr<AudioService> create(AudioThreadDeps deps,
                                              std::optional<PushSamplesSender> push_sender = std::nullopt);
  ~AudioService() override;
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  // Starts a capture for `owner_key` (not blank, at most 512 bytes) from `source` (1 to 64 bytes). Validation
  // "Recovery owner cannot be empty" / "Recovery context is invalid"; Audio "Audio capture is already active
  // or finalizing" without asking the thread; otherwise the thread's answer. A success raises
  // capture_generation() by one.
  Status start(std::string_view owner_key, std::string_view source, CaptureMode mode) override;
  // Stops and finalizes the capture. Callers claim the slot with begin_recording_operation("stop") first.
  Result<audio::RecordingResultDto> stop() override;
  // Claims the single stop-or-cancel slot: Audio "Recording {op} already in progress" while another claim
  // holds it, "No active recording" when no capture runs (the slot stays free).
  Result<std::unique_ptr<contracts::RecordingOperationClaim>> begin_recording_operation(std::string_view op) override;
  // Claims the slot with "cancel", discards the capture and frees the slot.
  Status cancel();
  // Discards the capture; for callers that already hold the slot. Audio "No cancellable recording".
  Status cancel_claimed() override;
  // Audio "No active recording" when no capture runs.
  Status pause() override;
  Status resume() override;
  // The current engine's rate, 0 before the thread has created one.
  Result<std::uint32_t> sample_rate() override;
  // True when the input was opened briefly, false when skipped because a capture is live.
  Result<bool> prewarm();

  // Hands external PCM to the thread: Audio "External PCM is unavailable on this audio service" without an
  // external input, Validation "PCM chunk exceeds the 32000-sample limit", Audio "Audio input is temporarily
  // backpressured", Audio "Audio thread not running".
  Status push_chunk(std::vector<std::int16_t> samples) override;
  // The latest chunk's level (RMS, full scale 1.0), 0 while no capture runs.
  float level() const override { return cells_->level(); }

  bool capture_active() const override { return cells_->capture_active.load(std::memory_order_acquire); }
  bool finalizing() const override { return cells_->finalizing.load(std::memory_order_acquire); }
  bool operation_in_progress() const override { return operation_in_progress_.load(std::memory_order_acquire); }
  // Raised by one after every start the thread confirmed.
  std::uint64_t capture_generation() const override { return capture_generation_.load(std::memory_order_acquire); }
  // The microphone's samples of each chunk, published by the thread before it mixes in the system sound.
  contracts::WatchReceiver<contracts::InputSamples> input_samples() const override { return cells_->input_samples.subscribe(); }
  // A receiver of the live chunks: the newest chunk of the running capture, empty between captures.
  ChunkReceiver chunks() const override { return chunk_rx_; }

  bool capture_in_progress() const override { return capture_active() || finalizing() || operation_in_progress(); }
  Status prewarm_input() override;

 private:
  friend class RecordingOperationGuard;
  // How the audio thread ended; the destructor waits on `ended` rather than polling, so a shutdown takes only
  // as long as the thread needs.
  struct ThreadExit {
    std::mutex mu;
    std::condition_variable ended;
    bool finished = false;  // guarded by mu
    std::atomic<bool> panicked{false};
  };

  AudioService(std::shared_ptr<AudioInbox> inbox, ChunkReceiver chunk_rx, std::shared_ptr<AudioSharedCells> cells,
               std::optional<PushSamplesSender> push_sender);

  std::shared_ptr<AudioInbox> inbox_;
  ChunkReceiver chunk_rx_;
  std::shared_ptr<AudioSharedCells> cells_;
  std::optional<PushSamplesSender> push_sender_;
  std::atomic<std::uint64_t> capture_generation_{0};
  std::atomic<bool> operation_in_progress_{false};
  std::shared_ptr<ThreadExit> exit_ = std::make_shared<ThreadExit>();
  std::thread thread_;
};

}  // namespace orlix::audio_service
