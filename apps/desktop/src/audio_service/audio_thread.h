// The audio thread: the one place where captures start, pause, resume, stop, cancel and, at shutdown, are
// secured for the next launch. It owns the microphone engine, the capture's chunk subscription, its recovery
// lease, the system-audio capture and its resampler; nothing else touches them. It takes the handle's
// commands one at a time from the inbox and, between commands, republishes every chunk of the running
// capture (after mixing in the computer's sound) as the newest value of the latest-value channel.
// AudioService starts it; audio_thread_main returns after a Shutdown command or when the inbox closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "contracts/audio_service.h"
#include "contracts/watch.h"
#include "audio_service/audio_inbox.h"
#include "audio_service/system_audio_input.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/error.h"

namespace orlix::audio_service {

// The cells the handle reads without asking the thread; only the thread writes them.
struct AudioSharedCells {
  std::atomic<bool> capture_active{false};
  std::atomic<bool> finalizing{false};
  std::atomic<std::uint32_t> level_bits{0};  // bit pattern of the latest chunk's level (a float)
  // The microphone's samples of the latest chunk, before the system sound is mixed in; empty between captures.
  contracts::WatchSender<contracts::InputSamples> input_samples{std::nullopt};

  float level() const;
  void set_level(float level);
};

struct AudioThreadDeps {
  std::shared_ptr<audio::MicrophoneEngineFactory> engines;
  std::shared_ptr<SystemAudioSource> system_audio;  // null: system audio cannot be captured here
  audio::AudioConfig config;
  std::filesystem::path recordings_dir;
};

using ChunkPublisher = contracts::WatchSender<std::optional<audio::CaptureChunk>>;

// Runs the thread's loop until a Shutdown command has been handled; a live capture is finalized and its
// recovery sidecar published first. Exceptions thrown by the engine pass through (the caller records them
// as the thread's crash).
void audio_thread_main(std::shared_ptr<AudioInbox> inbox, ChunkPublisher& publisher, AudioSharedCells& cells,
                       AudioThreadDeps deps);

// True when an engine error says the device went away or is not there (the audio layer's device-unavailable
// kind, whatever its words). Such a start is retried once with a new engine.
bool is_transient_device_error(const error::Error& e);

}  // namespace orlix::audio_service
