// The streaming resampler and the fitting of system samples to one chunk: block counts, continuity, the
// backlog carried between chunks, the linear stretch and the read counts of the mixing step.
#include "audio_service/streaming_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "audio_service/system_audio_mix.h"

namespace orlix::audio_service {
namespace {

TEST(StreamingResampler, IsAbsentWhenThereIsNothingToConvert) {
  const struct {
    std::uint32_t source, target;
    bool present;
  } cases[] = {{48000, 48000, false}, {0, 16000, false}, {16000, 0, false}, {16000, 48000, true}, {48000, 16000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target);
    EXPECT_EQ(StreamingResampler::create(c.source, c.target).has_value(), c.present);
  }
}

TEST(StreamingResampler, BlockOutputCountsFollowTheReadPosition) {
  const struct {
    std::uint32_t source, target;
    std::vector<std::size_t> per_block;
  } cases[] = {
      {16000, 48000, {3063, 3072, 3072, 3072}},
      // 48 kHz to 16 kHz: the position lands on different fractions, so the counts alternate around 341.33.
      {48000, 16000, {340, 341, 342, 341}},
      {44100, 48000, {1111, 1114, 1115, 1114}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target);
    auto r = StreamingResampler::create(c.source, c.target);
    ASSERT_TRUE(r);
    std::vector<float> block(StreamingResampler::kBlockSize, 0.25f);
    for (std::size_t expected : c.per_block) {
      EXPECT_EQ(r->next_block_output(), expected);
      r->push(block);
      EXPECT_EQ(r->take_output().size(), expected);
    }
  }
}

TEST(StreamingResampler, ConstantInputFadesInFromSilenceThenHoldsExactly) {
  auto r = StreamingResampler::create(16000, 48000);
  std::vector<float> ones(2 * StreamingResampler::kBlockSize, 1.0f);
  r->push(ones);
  const auto out = r->take_output();
  ASSERT_EQ(out.size(), 3063u + 3072u);
  // The history starts as zeros: the first outputs lie between silence and the signal.
  EXPECT_LT(out[0], 0.5f);
  // Once four real samples surround the position the cubic reproduces a constant exactly.
  for (std::size_t i = 30; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 1.0f) << i;
}

TEST(StreamingResampler, SuccessiveBlocksContinueARamp) {
  // A ramp resampled by 3 gives a ramp with a third of the slope, across the block boundary too.
  auto r = StreamingResampler::create(16000, 48000);
  std::vector<float> ramp(3 * StreamingResampler::kBlockSize);
  std::iota(ramp.begin(), ramp.end(), 0.0f);
  r->push(ramp);
  const auto out = r->take_output();
  ASSERT_EQ(out.size(), 3063u + 2 * 3072u);
  for (std::size_t i = 40; i + 1 < out.size(); ++i) ASSERT_NEAR(out[i + 1] - out[i], 1.0f / 3.0f, 1e-3) << i;
}

TEST(StreamingResampler, QueuesPartialBlocks) {
  auto r = StreamingResampler::create(16000, 48000);
  std::vector<float> part(1000, 0.1f);
  EXPECT_EQ(r->push(part), 0u);
  EXPECT_EQ(r->pending_input(), 1000u);
  EXPECT_TRUE(r->take_output().empty());
  EXPECT_EQ(r->push(part), 1u);
  EXPECT_EQ(r->pending_input(), 976u);
}

SystemMixState mix_state(std::uint32_t mic, std::uint32_t system) {
  SystemMixState state;
  state.mic_rate = mic;
  state.system_rate = system;
  state.mode = CaptureMode::Mixed;
  return state;
}

TEST(PrepareSystemSamples, FitsTheSamplesToOneChunk) {
  using Prepared = std::optional<std::vector<float>>;
  const struct {
    const char* name;
    std::vector<float> samples;
    std::size_t n;
    std::uint32_t mic, system;  // no resampler: differing rates stretch
    Prepared expected;
  } cases[] = {
      {"nothing_wanted", {1, 2}, 0, 16000, 16000, std::vector<float>{}},
      {"equal_rates_nothing_there", {}, 4, 16000, 16000, std::nullopt},
      {"equal_rates_short_waits", {0.5f, 0.25f}, 4, 16000, 16000, std::nullopt},
      {"equal_rates_exact", {0.5f, 0.25f}, 2, 16000, 16000, std::vector<float>{0.5f, 0.25f}},
      {"equal_rates_long_is_cut", {1, 2, 3, 4, 5}, 3, 16000, 16000, std::vector<float>{1, 2, 3}},
      {"stretch_two_to_three", {0.0f, 1.0f}, 3, 48000, 16000, std::vector<float>{0.0f, 0.5f, 1.0f}},
      {"stretch_one_sample", {0.25f}, 4, 48000, 16000, std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}},
      {"stretch_nothing", {}, 4, 48000, 16000, std::nullopt},
      {"stretch_to_one", {0.75f, 0.5f}, 1, 48000, 16000, std::vector<float>{0.75f}},
      {"squeeze_five_to_three", {0, 1, 2, 3, 4}, 3, 16000, 48000, std::vector<float>{0, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = mix_state(c.mic, c.system);
    EXPECT_EQ(prepare_system_samples(c.samples, c.n, state), c.expected);
  }
}

TEST(PrepareSystemSamples, CarriesWhatAChunkGetsBeyondItsLength) {
  auto state = mix_state(16000, 16000);
  std::vector<float> fewer(1500, 0.5f), more(1700, 0.25f);
  more[1600] = 0.75f;
  EXPECT_EQ(prepare_system_samples(more, 1600, state), std::vector<float>(1600, 0.25f));
  EXPECT_EQ(state.backlog.size(), 100u);
  // The 100 left over open the next chunk, ahead of its own 1500.
  const auto next = prepare_system_samples(fewer, 1600, state);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)[0], 0.75f);
  EXPECT_EQ((*next)[99], 0.25f);
  EXPECT_EQ((*next)[100], 0.5f);
  EXPECT_EQ(next->back(), 0.5f);
  EXPECT_TRUE(state.backlog.empty());
  // A chunk that cannot be filled gets nothing and leaves what there is to the next one.
  EXPECT_EQ(prepare_system_samples(fewer, 1600, state), std::nullopt);
  EXPECT_EQ(prepare_system_samples(fewer, 1600, state), std::vector<float>(1600, 0.5f));
  EXPECT_EQ(state.backlog.size(), 1400u);
  EXPECT_EQ(state.backlog.take_dropped(), 0u);
}

TEST(PrepareSystemSamples, KeepsAtMostOneSecondBeyondTheChunk) {
  // A microphone of 4 Hz makes one second four samples.
  auto state = mix_state(4, 4);
  std::vector<float> ten(10);
  std::iota(ten.begin(), ten.end(), 1.0f);
  // 10 arrive for a chunk of 2: the chunk and one second make 6, so the 4 oldest go.
  EXPECT_EQ(prepare_system_samples(ten, 2, state), (std::vector<float>{5, 6}));
  EXPECT_EQ(state.backlog.take_dropped(), 4u);
  EXPECT_EQ(prepare_system_samples({}, 5, state), std::nullopt);
  EXPECT_EQ(prepare_system_samples({}, 4, state), (std::vector<float>{7, 8, 9, 10}));
  EXPECT_EQ(state.backlog.take_dropped(), 0u);
}

TEST(PrepareSystemSamples, CarriesResampledOutputBeyondTheChunk) {
  // Microphone at 48 kHz, system at 16 kHz, chunks of 1600: every chunk needs 535 system samples.
  ASSERT_EQ(system_read_count(1600, 48000, 16000), 535u);
  auto state = mix_state(48000, 16000);
  state.resampler = StreamingResampler::create(16000, 48000);
  std::vector<float> read(535);
  std::iota(read.begin(), read.end(), 0.0f);
  auto reference = StreamingResampler::create(16000, 48000);
  reference->push(read);
  reference->push(read);
  const auto resampled = reference->take_output();
  ASSERT_EQ(resampled.size(), 3063u);

  // No block yet: no system audio for the first chunk (the samples wait in the resampler).
  EXPECT_EQ(prepare_system_samples(read, 1600, state), std::nullopt);
  EXPECT_EQ(state.resampler->pending_input(), 535u);
  // The second completes the first block: its first 1600 samples, the other 1463 wait.
  EXPECT_EQ(prepare_system_samples(read, 1600, state),
            std::vector<float>(resampled.begin(), resampled.begin() + 1600));
  EXPECT_EQ(state.backlog.size(), 1463u);
  // The third completes no block: 1463 are too few for a chunk, so they wait.
  EXPECT_EQ(prepare_system_samples(read, 1600, state), std::nullopt);
  EXPECT_EQ(state.resampler->pending_input(), 581u);
  EXPECT_EQ(state.backlog.size(), 1463u);
  // The fourth completes the second block and opens with the 1463 that waited.
  const auto fourth = prepare_system_samples(read, 1600, state);
  ASSERT_TRUE(fourth);
  EXPECT_EQ(std::vector<float>(fourth->begin(), fourth->begin() + 1463),
            std::vector<float>(resampled.begin() + 1600, resampled.end()));
  EXPECT_EQ(state.backlog.size(), 1463u + 3072u - 1600u);
}

TEST(SystemReadCount, ReadsEnoughForOneChunk) {
  const struct {
    std::size_t n;
    std::uint32_t mic, system;
    std::uint64_t expected;
  } cases[] = {
      {0, 48000, 16000, 0},      {1600, 16000, 16000, 1600}, {1600, 0, 16000, 1600},
      {1600, 16000, 0, 1600},    {1600, 48000, 16000, 535},  {1600, 16000, 48000, 4801},
      {1600, 16000, 44100, 4411},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " " << c.mic << " " << c.system);
    EXPECT_EQ(system_read_count(c.n, c.mic, c.system), c.expected);
  }
}

TEST(SystemDrainCount, AsksForOneSecondMoreThanTheChunkNeeds) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::size_t n;
    std::uint32_t mic, system;
    std::uint64_t expected;
  } cases[] = {
      {0, 16000, 16000, 0},
      {1600, 16000, 16000, 17600},
      {1600, 48000, 16000, 16535},
      {1600, 16000, 48000, 52801},
      {1600, 16000, 0, 1600},
      {std::numeric_limits<std::size_t>::max(), 1, 48000, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " " << c.mic << " " << c.system);
    EXPECT_EQ(system_drain_count(c.n, c.mic, c.system), c.expected);
  }
}

TEST(MixSample, RoundsHalvesAwayFromZeroAndClamps) {
  const struct {
    CaptureMode mode;
    std::int16_t mic;
    float system;
    std::int16_t expected;
  } cases[] = {
      {CaptureMode::Mixed, 16384, 0.5f, 16384},      // 16383.75
      {CaptureMode::Mixed, 0, 0.25f, 4096},          // 4095.875
      {CaptureMode::Mixed, 32767, 1.0f, 32767},
      {CaptureMode::Mixed, -32768, -1.0f, -32768},   // -32767.5
      {CaptureMode::Mixed, 0, 3.0f, 32767},          // clamped
      {CaptureMode::Mixed, 0, -3.0f, -32768},
      {CaptureMode::SystemOnly, 1234, 1.0f, 16384},  // 16383.5
      {CaptureMode::SystemOnly, 1234, -1.0f, -16384},
      {CaptureMode::SystemOnly, 1234, 0.0f, 0},
      {CaptureMode::MicOnly, 1234, 1.0f, 1234},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << to_string(c.mode) << " " << c.mic << " " << c.system);
    EXPECT_EQ(mix_sample(c.mode, c.mic, c.system), c.expected);
  }
}

}  // namespace
}  // namespace orlix::audio_service
