// External PCM: 16-bit samples produced outside the process's own capture, pushed into an audio service
// through a bounded channel whose receiver belongs to its audio thread. Pushing never waits: a chunk that is
// too large or finds the channel full is dropped and counted, and the count travels with the next chunk
// that gets through, so the receiver knows how much it missed.
//   auto [tx, rx] = audio::make_bounded_channel<ExternalPcmChunk>(64);
//   PushSamplesSender sender(std::move(tx));
//   if (sender.push(std::move(samples)) == PushOutcome::Rejected) { /* too large or full */ }
// Safe from several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "orlix/audio/engine/bounded_channel.h"

namespace orlix::audio_service {

// At most this many samples per pushed chunk (64000 bytes).
inline constexpr std::size_t kMaxPushSamples = 32000;

struct ExternalPcmChunk {
  std::vector<std::int16_t> samples;
  std::uint64_t dropped_before = 0;  // samples dropped since the previous chunk that got through
};

enum class PushOutcome { Accepted = 0, Rejected = 1, Closed = 2 };

class PushSamplesSender {
 public:
  explicit PushSamplesSender(audio::Sender<ExternalPcmChunk> tx) : tx_(std::move(tx)) {}

  // Accepted; Rejected when `samples` holds more than kMaxPushSamples or the channel is full (both counted
  // as dropped); Closed when the receiver is gone (not counted: nobody will ever ask).
  PushOutcome push(std::vector<std::int16_t> samples);

  // Samples dropped since the last chunk that got through.
  std::uint64_t dropped_pending() const { return dropped_pending_->load(); }

 private:
  audio::Sender<ExternalPcmChunk> tx_;
  std::shared_ptr<std::atomic<std::uint64_t>> dropped_pending_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace orlix::audio_service
