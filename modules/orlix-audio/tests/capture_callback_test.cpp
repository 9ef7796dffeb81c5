/*
 * Feeds sample blocks to a capture callback and checks what comes out on three sides: the
 * broadcast chunks, the shared counters and statistics, and the WAV file. Blocks are delivered on
 * the test's own thread, so results can be read as soon as a delivery returns. Holding one of the
 * mutexes during a delivery shows which outputs are given up when that lock is busy and which are
 * kept.
 */
#include "engine/capture_callback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "orlix/audio/engine/recording_file.h"

namespace orlix::audio::testing {
namespace {

// One capture callback on a real durable writer, driven directly so the test can hold its locks.
class CaptureCallbackTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto prepared = prepare_recording(tmp_.path());
    ASSERT_TRUE(prepared.has_value());
    auto started = start_durable_writer(std::move(*prepared), {1, 16000});
    ASSERT_TRUE(started.has_value());
    writer_.emplace(std::move(started->writer));
    BroadcastSender<CaptureChunk> sender(kCaptureChunkChannelCapacity);
    // The subscription is taken before the sender moves into the callback, because the test cannot
    // reach the sender afterwards.
    rx_.emplace(sender.subscribe());
    callback_ = std::make_unique<CaptureCallback>(
        CaptureCallbackSettings{.chunk_samples = 1600, .sample_rate = 16000, .vad_enabled = true}, shared_,
        std::move(started->input), std::move(sender));
  }

  void deliver(const std::vector<std::int16_t>& samples) {
    callback_->on_block(SampleBlock{SampleFormat::I16, samples.data(), samples.size()});
  }

  // Drains whatever is waiting without blocking, so a second call returns just the chunks sent
  // since the first.
  std::vector<CaptureChunk> chunks() {
    std::vector<CaptureChunk> out;
    for (auto got = rx_->try_recv(); got.value; got = rx_->try_recv()) out.push_back(std::move(*got.value));
    return out;
  }

  // Ends the capture and returns the number of samples the WAV file received.
  std::uint64_t samples_written() {
    // The callback owns the writer's input, so it goes first and no more samples can arrive while
    // the writer finishes. Neither can be used after this call.
    callback_.reset();
    auto report = std::move(*writer_).finish(DurableWriterEnd::Finalize);
    EXPECT_TRUE(report.has_value());
    return report ? report->samples_written : 0;
  }

  // Members are destroyed in reverse order: the callback before the writer, and the folder that
  // holds the recording last.
  TempDir tmp_;
  std::shared_ptr<SharedCaptureState> shared_ = std::make_shared<SharedCaptureState>();
  std::optional<ActiveDurableWriter> writer_;
  std::optional<BroadcastReceiver<CaptureChunk>> rx_;
  std::unique_ptr<CaptureCallback> callback_;
};

TEST_F(CaptureCallbackTest, BusyChunkBufferSkipsChunksAndFramesButNotTheWav) {
  deliver(pattern_block(0, 1000));
  {
    // This same thread delivers the block, so a callback that waited for the mutex would never
    // return.
    std::lock_guard busy(callback_->chunk_buffer_mutex());
    deliver(pattern_block(1000, 1000));
  }
  EXPECT_EQ(shared_->frames_captured.load(), 1000u);
  deliver(pattern_block(2000, 1000));
  const auto got = chunks();
  ASSERT_EQ(got.size(), 1u);
  // The chunk joins the blocks on both sides of the skipped one.
  std::vector<std::int16_t> expected = pattern_block(0, 1000);
  const auto third = pattern_block(2000, 600);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(got[0].samples, expected);
  // The skipped block is missing from the frame count, so the stamp is 2000 frames, or 125 ms,
  // although 3000 samples were delivered and written.
  EXPECT_EQ(got[0].timestamp_ms, 2000u * 1000 / 16000);
  EXPECT_EQ(samples_written(), 3000u);
}

TEST_F(CaptureCallbackTest, BusyDetectorMakesTheChunkSpeechAtTheBlockLevel) {
  const std::vector<std::int16_t> quiet(1600, 0);
  {
    std::lock_guard busy(callback_->detector_mutex());
    deliver(quiet);
  }
  auto got = chunks();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].is_speech);
  EXPECT_EQ(got[0].level, 0.0f);
  // A busy detector errs towards speech: the whole silent chunk is counted, even at level zero.
  EXPECT_EQ(shared_->stats.speech_samples, 1600u);

  // With the detector free the same silence is not speech and does not count.
  deliver(quiet);
  got = chunks();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].is_speech);
  EXPECT_EQ(shared_->stats.speech_samples, 1600u);
}

TEST_F(CaptureCallbackTest, BusyStatisticsKeepTheirValues) {
  std::vector<std::int16_t> loud(1600);
  // A sine of amplitude 16000 has an RMS near 0.345 of full scale, which clears the 0.3 checked
  // below.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = static_cast<std::int16_t>(16000 * std::sin(0.08 * i));
  {
    std::lock_guard busy(shared_->stats_mu);
    deliver(loud);
  }
  EXPECT_EQ(shared_->stats.level, 0.0f);
  EXPECT_EQ(shared_->stats.speech_samples, 0u);
  EXPECT_EQ(chunks().size(), 1u);
  deliver(loud);
  EXPECT_GT(shared_->stats.level, 0.3f);
  EXPECT_EQ(shared_->stats.speech_samples, 1600u);
}

TEST_F(CaptureCallbackTest, EmptyBlockGivesLevelZeroAndNoChunk) {
  deliver(pattern_block(0, 400));
  EXPECT_GT(shared_->stats.level, 0.0f);
  deliver({});
  // The level follows the latest block, even an empty one, while the 400 frames already counted
  // stay; they are too few for a 1600-sample chunk.
  EXPECT_EQ(shared_->stats.level, 0.0f);
  EXPECT_TRUE(chunks().empty());
  EXPECT_EQ(shared_->frames_captured.load(), 400u);
}

}  // namespace
}  // namespace orlix::audio::testing
