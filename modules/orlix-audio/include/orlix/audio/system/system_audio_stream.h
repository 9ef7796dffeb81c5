// Capture of the computer's own sound for a recording: a capture object that runs a loopback stream and keeps
// the last two seconds of converted samples in a ring, the receiver from which the audio thread pulls them, and
// the small stream wrapper that the audio thread starts for a SystemOnly or Mixed capture and stops at its end.
//   auto stream = SystemAudioStream::start(source, std::nullopt);      // 16000 Hz mono
//   auto samples = stream->receiver()->read_samples(1601);             // audio thread, per chunk
//   stream->stop();
// The source's thread fills the ring while the audio thread reads it; both sides hold the ring's lock only for
// the copy.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orlix/audio/system/loopback_source.h"
#include "orlix/core/result.h"

namespace orlix::audio {

namespace detail {
struct SystemAudioShared;
}

// The audio thread's end of a running capture.
class AudioSampleReceiver {
 public:
  explicit AudioSampleReceiver(std::shared_ptr<detail::SystemAudioShared> shared, std::uint32_t sample_rate,
                               std::uint16_t channels);
  // At most `max` samples, oldest first, taken out of the ring; empty once the capture has stopped.
  std::vector<float> read_samples(std::size_t max) const;
  // The rate found in the first delivered buffer; absent until then, or when that buffer told none.
  std::optional<std::uint32_t> verified_sample_rate() const;
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }

 private:
  std::shared_ptr<detail::SystemAudioShared> shared_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
};

class SystemAudioCapture {
 public:
  // Audio error when system audio cannot be captured here (source unavailable).
  static Result<SystemAudioCapture> create(LoopbackSource& source, std::uint32_t sample_rate, std::uint16_t channels);
  SystemAudioCapture(SystemAudioCapture&&) noexcept;
  SystemAudioCapture& operator=(SystemAudioCapture&&) noexcept;
  ~SystemAudioCapture();

  // Audio "Already capturing", or the source's failure to open.
  Result<AudioSampleReceiver> start();
  // Succeeds also when idle (silently). Samples that the reader lost because it fell a whole ring behind are
  // reported in one WARN with their total when the capture ends (here, or when a capturing capture is
  // destroyed).
  Status stop();

 private:
  SystemAudioCapture(LoopbackSource& source, std::uint32_t sample_rate, std::uint16_t channels);
  // Stops delivery, waits for the stream, and reports the capture's overwritten samples.
  void end_capture();
  LoopbackSource* source_;
  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  std::shared_ptr<detail::SystemAudioShared> shared_;
  std::unique_ptr<LoopbackStream> stream_;
};

class SystemAudioStream {
 public:
  // Creates and starts a mono capture at `sample_rate` (16000 when absent); errors as create() and start().
  static Result<SystemAudioStream> start(LoopbackSource& source, std::optional<std::uint32_t> sample_rate);
  // Drops the receiver and stops the capture.
  Status stop();
  // Null once stopped.
  const AudioSampleReceiver* receiver() const { return receiver_ ? &*receiver_ : nullptr; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return 1; }

 private:
  SystemAudioStream(SystemAudioCapture capture, AudioSampleReceiver receiver, std::uint32_t sample_rate);
  std::optional<SystemAudioCapture> capture_;
  std::optional<AudioSampleReceiver> receiver_;
  std::uint32_t sample_rate_;
};

}  // namespace orlix::audio
