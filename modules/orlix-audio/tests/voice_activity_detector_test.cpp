/*
 * Scores synthetic 16-bit blocks with VoiceActivityDetector and compares the results with ranges
 * or with the scoring formula written out again here. The helpers build blocks whose loudness,
 * spread and zero crossings are known in advance, so the expected numbers can be derived. A
 * detector carries its last score into the next block, so raw scores come from a new detector and
 * smoothed ones from a detector that has already heard a loud tone.
 */
#include "orlix/audio/vad/voice_activity_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orlix::audio {
namespace {

std::vector<std::int16_t> silence(std::size_t n) { return std::vector<std::int16_t>(n, 0); }

// The amplitude is a fraction of full scale; above 1.0 the cast could leave the 16-bit range. At
// 200 Hz a period is 80 samples, so 1600 samples hold 20 whole cycles and half scale gives an rms
// of 0.5 / sqrt(2), about 0.354.
std::vector<std::int16_t> tone(std::size_t n, double hz, double amplitude) {
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::int16_t>(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 16000.0));
  }
  return out;
}

std::vector<std::int16_t> white_noise(std::size_t n, int amplitude) {
  // The fixed seed makes equal calls return equal samples, which the smoothing test needs when it
  // scores the same noise raw and smoothed.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> dist(-amplitude, amplitude);
  std::vector<std::int16_t> out(n);
  for (auto& s : out) s = static_cast<std::int16_t>(dist(rng));
  return out;
}

std::vector<std::int16_t> alternating(std::size_t n) {
  std::vector<std::int16_t> out(n);
  // With -32768 as the low value, a division by 32767 would push the rms just above the expected
  // maximum of 1.0.
  for (std::size_t i = 0; i < n; ++i) out[i] = i % 2 == 0 ? 32767 : -32767;
  return out;
}

// At zero input both exponents are 1: -50 * (0 - 0.02) for energy and -1000 * (0 - 0.001) for
// variance. Each curve gives about 0.269, so silence scores about 0.8 * 0.269 = 0.215, not 0.
const float kSilenceScore = 0.3f / (1.0f + std::exp(1.0f)) + 0.5f / (1.0f + std::exp(1.0f));

TEST(VoiceActivityDetectorTest, ScoresSyntheticSignalsOnAFreshDetector) {
  struct Case {
    std::string name;
    std::vector<std::int16_t> block;
    float min_score, max_score;
    float min_rms, max_rms;
  };
  const Case cases[] = {
      // zcr 0 and var 0: only the two logistic curves at their low ends contribute.
      {"silence", silence(1600), kSilenceScore - 1e-6f, kSilenceScore + 1e-6f, 0.0f, 0.0f},
      // A 200 Hz tone at half scale crosses zero 0.025 of the time: loud, spread, near-speech crossings.
      {"tone_200hz", tone(1600, 200.0, 0.5), 0.95f, 1.0f, 0.35f, 0.36f},
      // Full-band noise crosses zero about half the time, so the crossing score is 0.
      {"white_noise", white_noise(1600, 16000), 0.79f, 0.81f, 0.27f, 0.29f},
      {"alternating_full_scale", alternating(1600), 0.79f, 0.81f, 0.999f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceActivityDetector vad(0.3f);
    const float score = vad.detect(c.block);
    EXPECT_GE(score, c.min_score);
    EXPECT_LE(score, c.max_score);
    EXPECT_GE(vad.last_rms(), c.min_rms);
    EXPECT_LE(vad.last_rms(), c.max_rms);
    EXPECT_EQ(vad.last_score(), score);
    EXPECT_EQ(vad.blocks_scored(), 1u);
  }
}

TEST(VoiceActivityDetectorTest, SingleSampleHasNoCrossingsAndNoSpread) {
  VoiceActivityDetector vad(0.3f);
  const float score = vad.detect(std::vector<std::int16_t>{1000});
  const float rms = 1000.0f / 32767.0f;
  // The rms is about 0.0305, which puts this curve at about 0.629. With the variance curve at
  // 0.269 the score is 0.3 * 0.269 + 0.5 * 0.629, about 0.395.
  const float e = 1.0f / (1.0f + std::exp(-50.0f * (rms - 0.02f)));
  const float v = 1.0f / (1.0f + std::exp(-1000.0f * (0.0f - 0.001f)));
  EXPECT_FLOAT_EQ(score, 0.3f * v + 0.5f * e);
}

TEST(VoiceActivityDetectorTest, EmptyBlockChangesNothing) {
  VoiceActivityDetector vad(0.3f);
  const float first = vad.detect(tone(1600, 200.0, 0.5));
  const float rms = vad.last_rms();
  // The returned 0 is not stored: the last score and rms still belong to the tone.
  EXPECT_EQ(vad.detect({}), 0.0f);
  EXPECT_EQ(vad.blocks_scored(), 1u);
  EXPECT_EQ(vad.last_score(), first);
  EXPECT_EQ(vad.last_rms(), rms);
}

TEST(VoiceActivityDetectorTest, SmoothsFromTheSecondBlockUnlessNearSilence) {
  VoiceActivityDetector loud_then_noise(0.3f);
  const float loud = loud_then_noise.detect(tone(1600, 200.0, 0.5));
  const float raw_noise = VoiceActivityDetector(0.3f).detect(white_noise(1600, 16000));
  const float smoothed = loud_then_noise.detect(white_noise(1600, 16000));
  EXPECT_FLOAT_EQ(smoothed, raw_noise * 0.3f + 0.7f * loud);
  EXPECT_EQ(loud_then_noise.blocks_scored(), 2u);

  // After loud speech, near silence (rms below 0.005, tiny spread) returns its raw score at once.
  for (const auto& quiet : {silence(1600), white_noise(1600, 100)}) {
    VoiceActivityDetector loud_then_silence(0.3f);
    loud_then_silence.detect(tone(1600, 200.0, 0.5));
    const float raw = VoiceActivityDetector(0.3f).detect(quiet);
    // Blending with the tone's score of at least 0.95 would give more than 0.66, so equality with
    // the raw score shows that the history was skipped.
    EXPECT_EQ(loud_then_silence.detect(quiet), raw);
  }
  EXPECT_NEAR(VoiceActivityDetector(0.3f).detect(silence(1600)), kSilenceScore, 1e-6f);

  // Quiet but not near silent (rms above 0.005): the smoothing applies.
  VoiceActivityDetector loud_then_quiet(0.3f);
  const float before = loud_then_quiet.detect(tone(1600, 200.0, 0.5));
  const auto quiet = tone(1600, 200.0, 0.01);
  const float raw_quiet = VoiceActivityDetector(0.3f).detect(quiet);
  EXPECT_FLOAT_EQ(loud_then_quiet.detect(quiet), raw_quiet * 0.3f + 0.7f * before);
}

TEST(VoiceActivityDetectorTest, ClampsTheThreshold) {
  struct Case {
    float configured, stored;
  };
  const Case cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {1.7f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    VoiceActivityDetector vad(c.configured);
    EXPECT_EQ(vad.threshold(), c.stored);
    EXPECT_EQ(vad.smoothing(), 0.3f);
    EXPECT_EQ(vad.last_score(), 0.0f);
    EXPECT_EQ(vad.blocks_scored(), 0u);
  }
  // NaN passes through the clamp, and it needs isnan because it compares unequal even to itself.
  EXPECT_TRUE(std::isnan(VoiceActivityDetector(std::numeric_limits<float>::quiet_NaN()).threshold()));
}

}  // namespace
}  // namespace orlix::audio
