// Converts the computer's own sound to the microphone's rate while a capture runs: mono samples are collected
// into blocks of 1024 and each block is interpolated with a cubic through four neighbouring samples. The last
// 8 samples of a block and the read position carry over, so the output of successive blocks is continuous;
// the history starts as silence, so the very first outputs fade in.
//   auto r = StreamingResampler::create(16000, 48000);   // absent: nothing to convert
//   r->push(samples);  auto out = r->take_output();
// Owned and used by the audio thread alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orlix::audio_service {

class StreamingResampler {
 public:
  static constexpr std::size_t kBlockSize = 1024;
  static constexpr std::size_t kHistory = 8;

  // A resampler from `source_hz` to `target_hz`; absent (without a log line) when either rate is 0 or they
  // are equal. Logs the rates and the ratio at INFO.
  static std::optional<StreamingResampler> create(std::uint32_t source_hz, std::uint32_t target_hz);

  double ratio() const { return ratio_; }
  // The number of samples the next full block will produce (floor(ratio x 1021) for the first block).
  std::size_t next_block_output() const { return next_count_; }
  std::size_t pending_input() const { return pending_input_.size(); }

  // Queues `samples` and resamples every full block now queued. Returns the number of blocks resampled.
  std::size_t push(std::span<const float> samples);
  // Hands out every resampled sample not yet taken, oldest first, leaving none.
  std::vector<float> take_output();

  // Resamples one block of exactly kBlockSize samples, appending to `out`. Exposed for the tests.
  void resample_block(std::span<const float, kBlockSize> block, std::vector<float>& out);

 private:
  explicit StreamingResampler(double ratio);

  double ratio_;
  std::array<float, kHistory> history_{};
  double position_ = -2.0;  // input position of the previous output, counted from the next block's start
  std::size_t next_count_;
  std::vector<float> pending_input_;
  std::vector<float> resampled_output_;
};

}  // namespace orlix::audio_service
