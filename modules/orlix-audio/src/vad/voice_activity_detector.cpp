#include "orlix/audio/vad/voice_activity_detector.h"

#include <cmath>
#include <cstddef>

#include "sample_lanes.h"

namespace orlix::audio {

namespace {

float clamp_threshold(float value) {
  if (std::isnan(value)) return value;
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

// The three measures of a block. Each value is computed exactly as a plain loop per measure would (the
// level summed in double, the mean and spread in single precision, sums in sample order), in two sweeps over
// the samples and without a scaled copy: the spread needs the mean first.
struct BlockMeasures {
  float rms;
  float zero_crossing_rate;
  float variance;
};

BlockMeasures measure(std::span<const std::int16_t> samples) {
  using namespace lanes;
  const std::int16_t* s = samples.data();
  const std::size_t n = samples.size();

  double squares = 0.0;  // of s / 32767, for the level
  float sum = 0.0f;      // of s / 32767, for the mean
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const I16x8 v = load(s + i);
    for (const F32x4 f : {low_f32(v), high_f32(v)}) {
      for (const F64x2 d : {low_f64(f), high_f64(f)}) {
        const F64x2 y = d / 32767.0;
        add_in_order(squares, y * y);
      }
      add_in_order(sum, f / 32767.0f);
    }
  }
  for (; i < n; ++i) {
    const double y = static_cast<double>(s[i]) / 32767.0;
    squares += y * y;
    sum += static_cast<float>(s[i]) / 32767.0f;
  }

  // A crossing is a change of sign between neighbours; counted exactly, so in any grouping. Each 16-bit lane
  // counts at most kMaxGroups before it is emptied.
  constexpr std::size_t kMaxGroups = 0x7fff;
  std::size_t crossings = 0;
  std::size_t j = 1;
  while (j + kLanes <= n) {
    I16x8 counted = {};
    for (std::size_t groups = 0; groups < kMaxGroups && j + kLanes <= n; ++groups, j += kLanes) {
      counted -= (load(s + j) < 0) != (load(s + j - 1) < 0);
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) crossings += static_cast<std::uint16_t>(counted[lane]);
  }
  for (; j < n; ++j) crossings += (s[j] < 0) != (s[j - 1] < 0);

  const float count = static_cast<float>(n);
  const float mean = sum / count;
  const F32x4 means = {mean, mean, mean, mean};
  float spread = 0.0f;
  i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const I16x8 v = load(s + i);
    for (const F32x4 f : {low_f32(v), high_f32(v)}) {
      const F32x4 d = f / 32767.0f - means;
      add_in_order(spread, d * d);
    }
  }
  for (; i < n; ++i) {
    const float d = static_cast<float>(s[i]) / 32767.0f - mean;
    spread += d * d;
  }

  return {.rms = static_cast<float>(std::sqrt(squares / static_cast<double>(n))),
          .zero_crossing_rate = n < 2 ? 0.0f : static_cast<float>(crossings) / static_cast<float>(n - 1),
          .variance = spread / count};
}

float logistic(float steepness, float x, float midpoint) {
  return 1.0f / (1.0f + std::exp(-steepness * (x - midpoint)));
}

// Voiced speech crosses zero at a moderate rate; hum crosses rarely and hiss or alternating extremes very often.
float zero_crossing_score(float zcr) {
  if (std::isnan(zcr) || zcr < 0.004f || zcr > 0.45f) return 0.0f;
  if (zcr < 0.03f) return zcr / 0.03f;
  if (zcr <= 0.3f) return 1.0f;
  return (0.45f - zcr) / 0.15f;
}

}  // namespace

VoiceActivityDetector::VoiceActivityDetector(float threshold) : threshold_(clamp_threshold(threshold)) {}

float VoiceActivityDetector::detect(std::span<const std::int16_t> samples) {
  if (samples.empty()) return 0.0f;

  const auto [rms, zcr, var] = measure(samples);
  last_rms_ = rms;

  const float energy = logistic(50.0f, rms, 0.02f);
  const float crossing = zero_crossing_score(zcr);
  const float spread = logistic(1000.0f, var, 0.001f);
  const float score = 0.3f * spread + (0.5f * energy + 0.2f * crossing);

  const float smoothed = blocks_scored_ > 0 ? score * smoothing_ + (1.0f - smoothing_) * last_score_ : score;
  const bool near_silence = var < 0.0005f && rms < 0.005f;
  const float result = near_silence ? score : smoothed;

  last_score_ = result;
  ++blocks_scored_;
  return result;
}

}  // namespace orlix::audio
