// The mix of the computer's sound into the live chunks over a minute of chunks, driven directly with a scripted
// loopback source behind the real system-audio capture: what a chunk gets beyond its length is carried into
// the next chunks, and only a source that runs more than a second ahead loses samples, the oldest ones,
// counted in one warning.
#include "audio_service/system_audio_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/log_capture.h"
#include "audio_service/loopback_system_audio.h"
#include "orlix/audio/testing/fake_loopback_source.h"

namespace orlix::audio_service {
namespace {

using audio::testing::FakeLoopbackSource;

constexpr std::uint32_t kMicRate = 16000;
constexpr std::size_t kChunk = 1600;  // 100 ms of microphone
constexpr int kMinuteOfChunks = 600;
constexpr std::string_view kDropWarning = "System audio ran more than one second ahead of the microphone: ";

// Sample i of the source's ramp: even, so that the SystemOnly mix, which halves it, gives back a whole number,
// and never 0, so that silence in a mixed chunk is told apart from the source.
std::int16_t ramp_value(std::size_t i) { return static_cast<std::int16_t>(2 * (1 + i % 16000)); }

// A SystemOnly capture whose system audio comes from a fake loopback source at `system_rate`, asked for the
// microphone's rate as the audio thread does. The run keeps everything the chunks published and, for
// comparison, what the whole ramp delivered so far becomes when brought to the microphone's rate in one go.
class MixRun {
 public:
  explicit MixRun(std::uint32_t system_rate) : system_rate_(system_rate) {
    auto input = LoopbackSystemAudioSource(loopback_).start(kMicRate);
    EXPECT_TRUE(input) << input.error().to_string();
    if (input) input_ = std::move(*input);
    state_.mic_rate = kMicRate;
    state_.system_rate = input_ ? input_->sample_rate() : kMicRate;
    state_.mode = CaptureMode::SystemOnly;
  }

  // System samples per chunk at the source's own rate.
  std::size_t per_chunk() const { return kChunk * system_rate_ / kMicRate; }

  // The source delivers the next `count` samples of the ramp in one buffer.
  void deliver(std::size_t count) {
    std::vector<std::int16_t> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = ramp_value(delivered_ + i);
    EXPECT_TRUE(loopback_->deliver(FakeLoopbackSource::s16(system_rate_, 1, values)));
    delivered_ += count;
  }

  // One microphone chunk through the mix; its samples are appended to published().
  void mix_chunk() {
    audio::CaptureChunk chunk;
    chunk.samples.assign(kChunk, 0);
    mix_system_audio(chunk, state_, input_.get());
    published_.insert(published_.end(), chunk.samples.begin(), chunk.samples.end());
  }

  // What every delivered sample becomes at the microphone's rate and after the SystemOnly mix, computed on the
  // whole ramp at once: the resampler's output does not depend on how its input was portioned.
  std::vector<std::int16_t> reference() const {
    std::vector<float> source(delivered_);
    for (std::size_t i = 0; i < delivered_; ++i) source[i] = static_cast<float>(ramp_value(i) / 32767.0);
    std::vector<float> at_mic_rate = source;
    if (auto resampler = StreamingResampler::create(system_rate_, kMicRate)) {
      resampler->push(source);
      at_mic_rate = resampler->take_output();
    }
    std::vector<std::int16_t> out;
    out.reserve(at_mic_rate.size());
    for (const float s : at_mic_rate) out.push_back(mix_sample(CaptureMode::SystemOnly, 0, s));
    return out;
  }

  const std::vector<std::int16_t>& published() const { return published_; }
  SystemMixState& state() { return state_; }

 private:
  std::uint32_t system_rate_;
  std::shared_ptr<FakeLoopbackSource> loopback_ = std::make_shared<FakeLoopbackSource>();
  std::unique_ptr<SystemAudioInput> input_;
  SystemMixState state_;
  std::size_t delivered_ = 0;
  std::vector<std::int16_t> published_;
};

// The index of the first difference between `got` and the start of `expected`, or got.size() when `got` is
// a prefix of it (keeps a failure message to one sample instead of a minute of them).
std::size_t first_difference(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& expected) {
  const std::size_t common = std::min(got.size(), expected.size());
  const auto mismatch = std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(common), expected.begin());
  const auto at = static_cast<std::size_t>(mismatch.first - got.begin());
  return at == common && got.size() > expected.size() ? common : at;
}

std::vector<std::string> drop_warnings(const app::testing::LogCapture& logs) {
  std::vector<std::string> out;
  for (const auto& line : logs.lines()) {
    if (line.message.rfind(kDropWarning, 0) == 0) out.push_back(line.message);
  }
  return out;
}

class SystemAudioMixOverTime : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SystemAudioMixOverTime, BurstsOfOneAndAHalfChunksLoseNothing) {
  app::testing::LogCapture logs("orlix_desktop::audio_service");
  MixRun run(GetParam());
  // On average exactly one chunk's worth per chunk, delivered as 1.5 chunks, 1.5 chunks, nothing.
  std::size_t delivered = 0;
  for (int k = 0; k < kMinuteOfChunks; ++k) {
    if (delivered < static_cast<std::size_t>(k + 1) * run.per_chunk()) {
      run.deliver(run.per_chunk() * 3 / 2);
      delivered += run.per_chunk() * 3 / 2;
    }
    run.mix_chunk();
  }

  const auto reference = run.reference();
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(std::count(reference.begin(), reference.end(), 0), 0);
  // Silence marks a chunk the system audio could not fill yet: the resampler's first block, and the backlog
  // building the margin that bursts and blocks need. Once that is built no chunk runs short.
  // A chunk the system audio cannot fill yet stays silent whole: at the start, and while the backlog builds
  // the margin that the bursts and the resampler's blocks need. Once that is built no chunk goes without.
  std::vector<std::int16_t> system;
  std::size_t silent = 0;
  const auto& published = run.published();
  for (std::size_t k = 0; k < kMinuteOfChunks; ++k) {
    const auto begin = published.begin() + static_cast<std::ptrdiff_t>(k * kChunk);
    const auto end = begin + static_cast<std::ptrdiff_t>(kChunk);
    const auto zeros = static_cast<std::size_t>(std::count(begin, end, 0));
    if (zeros == kChunk) {
      EXPECT_LT(k, 10u) << "chunk " << k << " went without system audio after the first second";
      ++silent;
      continue;
    }
    ASSERT_EQ(zeros, 0u) << "chunk " << k << " is partly silent";
    system.insert(system.end(), begin, end);
  }
  EXPECT_LE(silent, 2u);
  // Every sample of the source reached the chunks in order, once, or still waits in the backlog.
  EXPECT_EQ(first_difference(system, reference), system.size());
  EXPECT_EQ(system.size() + run.state().backlog.size(), reference.size());

  finish_system_mix(run.state());
  EXPECT_TRUE(drop_warnings(logs).empty());
}

TEST_P(SystemAudioMixOverTime, AFasterSourceLosesOnlyTheOldestSamplesBeyondOneSecond) {
  app::testing::LogCapture logs("orlix_desktop::audio_service");
  MixRun run(GetParam());
  // A source that delivers half as much again as the microphone records, for a minute.
  for (int k = 0; k < kMinuteOfChunks; ++k) {
    run.deliver(run.per_chunk() * 3 / 2);
    run.mix_chunk();
  }
  const auto reference = run.reference();
  const auto& published = run.published();
  ASSERT_EQ(published.size(), kMinuteOfChunks * kChunk);

  // The backlog holds exactly the newest second.
  EXPECT_EQ(run.state().backlog.size(), static_cast<std::size_t>(kMicRate));
  // Each chunk is one unbroken stretch of the source, later than the one before: samples are dropped only
  // between chunks, always the oldest waiting ones. (The ramp repeats every 16000 source samples, far more
  // than a chunk skips, so the first match ahead is the right one.)
  std::size_t next = 0, skipped = 0;
  std::size_t first_full_chunk = kMinuteOfChunks;
  for (std::size_t k = 0; k < kMinuteOfChunks; ++k) {
    const auto begin = published.begin() + static_cast<std::ptrdiff_t>(k * kChunk);
    const std::vector<std::int16_t> chunk(begin, begin + static_cast<std::ptrdiff_t>(kChunk));
    if (std::count(chunk.begin(), chunk.end(), 0) > 0) {
      // Only the very first chunk, before the resampler completes a block, may go without system audio.
      ASSERT_EQ(first_full_chunk, kMinuteOfChunks) << "chunk " << k << " ran short after the system audio flowed";
      ASSERT_LT(k, 1u);
      continue;
    }
    first_full_chunk = std::min(first_full_chunk, k);
    const auto found = std::search(reference.begin() + static_cast<std::ptrdiff_t>(next), reference.end(),
                                   chunk.begin(), chunk.end());
    ASSERT_NE(found, reference.end()) << "chunk " << k << " is not a stretch of the source";
    const auto at = static_cast<std::size_t>(found - reference.begin());
    skipped += at - next;
    next = at + kChunk;
  }
  EXPECT_EQ(next + run.state().backlog.size(), reference.size()) << "what the chunks skipped was the oldest";
  EXPECT_GT(skipped, 0u);

  finish_system_mix(run.state());
  EXPECT_EQ(drop_warnings(logs),
            std::vector<std::string>{std::string(kDropWarning) + std::to_string(skipped) +
                                     " of its oldest samples were dropped"});
  EXPECT_TRUE(run.state().backlog.empty());
  // The count went with the warning: a capture that ends without drops reports nothing.
  finish_system_mix(run.state());
  EXPECT_EQ(drop_warnings(logs).size(), 1u);
}

// The system audio at the microphone's rate, and at three times it (resampled, one sample in three kept).
INSTANTIATE_TEST_SUITE_P(Rates, SystemAudioMixOverTime, ::testing::Values(16000u, 48000u),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
}  // namespace orlix::audio_service
