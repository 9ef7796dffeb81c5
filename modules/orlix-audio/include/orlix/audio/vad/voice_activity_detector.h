// Scores blocks of captured samples for speech, 0 to 1. Three cheap measures of a block (loudness,
// zero-crossing rate, spread of the sample values), each mapped through a fixed curve, are summed with fixed
// weights, and the sum is smoothed over successive blocks; near silence skips the smoothing so that a pause
// after loud speech drops at once.
//   VoiceActivityDetector vad(0.3f);
//   const float score = vad.detect(chunk);
//   const bool speech = score > vad.threshold();  // vad.last_rms() is the chunk's level
// Not thread-safe: the owner serialises calls. detect() takes no lock, does no I/O and allocates nothing.
#pragma once

#include <cstdint>
#include <span>

namespace orlix::audio {

class VoiceActivityDetector {
 public:
  // `threshold` is clamped to [0, 1]; a NaN stays NaN (and then no score is above it).
  explicit VoiceActivityDetector(float threshold);

  // Scores the block (samples scaled by 1/32767) and updates last_rms, last_score and blocks_scored. An empty
  // block returns 0 and changes nothing. The level is summed in double precision, everything else in single
  // precision, so that scores stay comparable with the thresholds users have tuned.
  float detect(std::span<const std::int16_t> samples);

  float threshold() const { return threshold_; }
  float smoothing() const { return smoothing_; }
  float last_score() const { return last_score_; }
  // RMS of the last scored block, full scale 1.
  float last_rms() const { return last_rms_; }
  std::uint64_t blocks_scored() const { return blocks_scored_; }

 private:
  std::uint64_t blocks_scored_ = 0;
  float threshold_;
  float smoothing_ = 0.3f;
  float last_score_ = 0.0f;
  float last_rms_ = 0.0f;
};

}  // namespace orlix::audio
