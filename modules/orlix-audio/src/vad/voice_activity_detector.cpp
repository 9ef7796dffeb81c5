#include "orlix/audio/vad/voice_activity_detector.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace orlix::audio {

namespace {

float clamp_threshold(float value) {
  if (std::isnan(value)) return value;
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 1.0f;
  return value;
}

float block_rms(std::span<const std::int16_t> samples) {
  double sum = 0.0;
  for (const std::int16_t s : samples) {
    const double y = static_cast<double>(s) / 32767.0;
    sum += y * y;
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float zero_crossing_rate(std::span<const std::int16_t> samples) {
  if (samples.size() < 2) return 0.0f;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++crossings;
  }
  return static_cast<float>(crossings) / static_cast<float>(samples.size() - 1);
}

float variance(std::span<const std::int16_t> samples) {
  std::vector<float> scaled(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) scaled[i] = static_cast<float>(samples[i]) / 32767.0f;
  const float n = static_cast<float>(samples.size());
  float sum = 0.0f;
  for (const float y : scaled) sum += y;
  const float mean = sum / n;
  float squares = 0.0f;
  for (const float y : scaled) squares += (y - mean) * (y - mean);
  return squares / n;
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

  const float rms = block_rms(samples);
  last_rms_ = rms;
  const float zcr = zero_crossing_rate(samples);
  const float var = variance(samples);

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
