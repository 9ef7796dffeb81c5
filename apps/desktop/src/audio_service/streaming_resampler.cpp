#include "audio_service/streaming_resampler.h"

#include <algorithm>
#include <cmath>

#include "audio_service/audio_service_log.h"
#include "orlix/core/log.h"

namespace orlix::audio_service {

namespace {

// Outputs of a block must stay where four neighbours exist: the cubic reads up to two samples past the read
// position, and the position may start up to about 5 samples before the block.
constexpr double kOutputMargin = 5.0;

std::size_t outputs_for(double ratio, double start_position) {
  const double count = std::floor(ratio * (static_cast<double>(StreamingResampler::kBlockSize) - kOutputMargin -
                                           start_position));
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

std::optional<StreamingResampler> StreamingResampler::create(std::uint32_t source_hz, std::uint32_t target_hz) {
  if (source_hz == 0 || target_hz == 0 || source_hz == target_hz) return std::nullopt;
  const double ratio = static_cast<double>(target_hz) / static_cast<double>(source_hz);
  if (!(ratio > 0.0)) {
    log::warn(kAudioServiceTarget, "Failed to create system audio resampler: ratio {} is not positive; using linear fallback",
              ratio);
    return std::nullopt;
  }
  log::info(kAudioServiceTarget, "Created system audio resampler {}Hz -> {}Hz (ratio {:.4}, polynomial cubic)",
            source_hz, target_hz, ratio);
  return StreamingResampler(ratio);
}

StreamingResampler::StreamingResampler(double ratio) : ratio_(ratio), next_count_(outputs_for(ratio, -2.0)) {
  pending_input_.reserve(2 * kBlockSize);
  resampled_output_.reserve(static_cast<std::size_t>(ratio * static_cast<double>(kBlockSize) * 1.1));
}

void StreamingResampler::resample_block(std::span<const float, kBlockSize> block, std::vector<float>& out) {
  std::array<float, kHistory + kBlockSize> b;
  std::copy(history_.begin(), history_.end(), b.begin());
  std::copy(block.begin(), block.end(), b.begin() + kHistory);
  // Block index i lives at b[i + 8]; indices go down to -8.
  const auto at = [&b](std::int64_t i) { return b[static_cast<std::size_t>(i + static_cast<std::int64_t>(kHistory))]; };
  constexpr float kThird = 1.0f / 3.0f;
  constexpr float kSixth = 1.0f / 6.0f;
  const double step = 1.0 / ratio_;
  // Each position is the block's start plus a whole number of steps, so rounding does not pile up across the
  // thousands of additions of a block (which would shift the next block's output count by one).
  const double start = position_;
  // Grown geometrically: a push of many blocks at once (a chunk catching up on a backlog) must not copy
  // the output gathered so far once per block.
  if (out.capacity() < out.size() + next_count_) out.reserve(std::max(out.size() + next_count_, 2 * out.capacity()));
  for (std::size_t n = 0; n < next_count_; ++n) {
    position_ = start + static_cast<double>(n + 1) * step;
    const double whole = std::floor(position_);
    const auto i = static_cast<std::int64_t>(whole);
    const auto t = static_cast<float>(position_ - whole);
    const float y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
    const float a1 = -y0 * kThird - y1 * 0.5f + y2 - y3 * kSixth;
    const float a2 = (y0 + y2) * 0.5f - y1;
    const float a3 = (y1 - y2) * 0.5f + (y3 - y0) * kSixth;
    out.push_back(y1 + a1 * t + a2 * t * t + a3 * t * t * t);
  }
  position_ -= static_cast<double>(kBlockSize);
  std::copy(block.end() - kHistory, block.end(), history_.begin());
  next_count_ = outputs_for(ratio_, position_);
}

std::size_t StreamingResampler::push(std::span<const float> samples) {
  pending_input_.insert(pending_input_.end(), samples.begin(), samples.end());
  std::size_t blocks = 0;
  std::size_t offset = 0;
  while (pending_input_.size() - offset >= kBlockSize) {
    resample_block(std::span<const float, kBlockSize>(pending_input_.data() + offset, kBlockSize), resampled_output_);
    offset += kBlockSize;
    ++blocks;
  }
  pending_input_.erase(pending_input_.begin(), pending_input_.begin() + static_cast<std::ptrdiff_t>(offset));
  return blocks;
}

std::vector<float> StreamingResampler::take_output() {
  std::vector<float> out;
  out.swap(resampled_output_);
  return out;
}

}  // namespace orlix::audio_service
