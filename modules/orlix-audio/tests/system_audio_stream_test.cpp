/*
 * Follows system audio from a fake loopback source through format conversion and a fixed-size ring
 * to the receiver that reads it. The ring and the conversion are first tested alone with exact
 * values, then SystemAudioCapture and SystemAudioStream are driven by delivering buffers to the
 * fake. The capture tests cover starting, refusing a second start, stopping, restarting and what
 * is logged on the way. Log checks run only if the capturing sink is installed, and count lines
 * from a mark taken beforehand.
 */
#include "orlix/audio/system/system_audio_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "orlix/audio/testing/captured_log.h"
#include "orlix/audio/testing/fake_loopback_source.h"
#include "system/system_audio_conversion.h"
#include "system/system_audio_ring.h"

namespace orlix::audio::testing {
namespace {

// Log lines are filtered by this target, so messages from other parts of the library do not
// disturb the exact comparisons.
constexpr std::string_view kTarget = "orlix_audio::system_audio";

// Makes each sample's value its position in the stream, so a result shows which samples survived:
// ramp(32000, 8000) holds 32000 to 39999. Whole numbers of this size are exact in float, which
// permits comparison by equality.
std::vector<float> ramp(std::size_t from, std::size_t count) {
  std::vector<float> values(count);
  std::iota(values.begin(), values.end(), static_cast<float>(from));
  return values;
}

TEST(SystemAudioRingTest, KeepsTheNewestSamplesOfTwoSeconds) {
  struct Case {
    std::string name;
    std::size_t capacity;
    std::vector<std::size_t> writes;  // sizes of successive writes of a running count, no reads between
    std::size_t read_max;
    std::vector<float> expected;
    std::uint64_t overwritten;  // written samples the reader can no longer get
  };
  // A ring of 4 can hold at most 3 unread samples, because a fourth brings the writer back to the
  // reader and the ring looks empty. Splitting 40000 samples into writes of 25000 and 15000
  // changes nothing; only the unread total matters.
  const Case cases[] = {
      {"empty", 32000, {}, 10, {}, 0},
      {"max zero", 32000, {5}, 0, {}, 0},
      {"fewer than asked", 32000, {3}, 10, {0, 1, 2}, 0},
      {"more than asked", 32000, {5}, 2, {0, 1}, 0},
      {"one short of full", 4, {3}, 10, {0, 1, 2}, 0},
      // A 16 kHz mono ring written with 40000 samples unread holds 40000 mod 32000 = 8000, the newest.
      {"overrun", 32000, {40000}, 40000, ramp(32000, 8000), 32000},
      {"overrun in pieces", 32000, {25000, 15000}, 40000, ramp(32000, 8000), 32000},
      // Exactly a full ring looks empty: the writer is back where the reader is.
      {"exactly full", 4, {4}, 10, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail::SystemAudioRing ring(c.capacity);
    std::size_t written = 0;
    for (const std::size_t size : c.writes) {
      // Each write continues the count where the last one ended.
      ring.write(ramp(written, size));
      written += size;
    }
    EXPECT_EQ(ring.read(c.read_max), c.expected);
    EXPECT_EQ(ring.take_overwritten(), c.overwritten);
  }
}

TEST(SystemAudioRingTest, CountsWhatALaggingReaderLost) {
  // A running count is written and read in turns; the reader takes less than arrives, so the writer comes
  // round past unread samples. Every sample is either read, still readable, or counted as overwritten.
  struct Step {
    std::size_t write;  // samples of the running count appended
    std::size_t read;   // then at most this many taken
    std::vector<float> got;
    std::uint64_t overwritten;  // the ring's count after the step, not reset
  };
  struct Case {
    std::string name;
    std::size_t capacity;
    std::vector<Step> steps;
  };
  // In "falls behind twice", 7 unread plus 5 new make 12, of which 2 stay and 10 are lost. Then 2
  // plus 9 make 11, so only the newest sample, 21, stays and the loss rises to 20.
  const Case cases[] = {
      {"keeps up", 10, {{6, 6, ramp(0, 6), 0}, {9, 9, ramp(6, 9), 0}}},
      // 4 unread + 9 new = 13 in a ring of 10: 13 mod 10 = 3 remain readable (the newest), 10 are gone.
      {"falls behind once", 10, {{6, 2, {0, 1}, 0}, {9, 10, ramp(12, 3), 10}, {4, 10, ramp(15, 4), 10}}},
      {"falls behind twice", 10,
       {{8, 1, {0}, 0}, {5, 0, {}, 10}, {9, 10, {21}, 20}, {0, 10, {}, 20}}},
      // 1 unread + 10 new in a ring of 4: 3 readable, 8 gone.
      {"laps the reader in one write", 4, {{2, 1, {0}, 0}, {10, 2, {9, 10}, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    detail::SystemAudioRing ring(c.capacity);
    std::size_t written = 0, read = 0;
    // Taking the overwritten count also resets it, so the losses of the steps are added up here.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i);
      const auto& step = c.steps[i];
      ring.write(ramp(written, step.write));
      written += step.write;
      const auto got = ring.read(step.read);
      read += got.size();
      EXPECT_EQ(got, step.got);
      total += ring.take_overwritten();
      EXPECT_EQ(total, step.overwritten);
      // No sample may go missing unnoticed. After the second step of "falls behind once", 15
      // written equal 5 read, 0 still readable and 10 lost.
      EXPECT_EQ(written, read + ring.available() + total);
    }
  }
}

TEST(SystemAudioRingTest, ReadsContinueAcrossTheWrap) {
  // Four unread samples are the most a ring of 5 can hold, so the second write fills it without
  // overwriting anything.
  detail::SystemAudioRing ring(5);
  ring.write(ramp(0, 3));
  EXPECT_EQ(ring.read(2), (std::vector<float>{0, 1}));
  ring.write(ramp(3, 3));  // wraps: 3 and 4 at the end, 5 at index 0
  EXPECT_EQ(ring.available(), 4u);
  EXPECT_EQ(ring.read(10), (std::vector<float>{2, 3, 4, 5}));
  EXPECT_EQ(ring.read(10), std::vector<float>{});
}

TEST(SystemAudioConversionTest, ReadsEachBufferInItsDeliveredFormat) {
  struct Case {
    std::string name;
    FakeLoopbackSource::Buffer buffer;
    // Given apart from the vector's own size so that a buffer can end in the middle of a sample.
    std::size_t byte_count;  // of buffer.bytes handed over
    std::vector<float> expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // S16 is divided by 32767, so -32768 comes out slightly below -1 and is not clamped; F32 values
  // beyond full scale also pass as they are. Of three S16 bytes, two form a sample and the third
  // is ignored.
  const Case cases[] = {
      {"s16 full scale", FakeLoopbackSource::s16(16000, 1, {32767, -32768, 0, 16384}), 8,
       {1.0f, static_cast<float>(-32768 / 32767.0), 0.0f, static_cast<float>(16384 / 32767.0)}},
      {"s16 three bytes give one sample", FakeLoopbackSource::s16(16000, 1, {1000, 2000}), 3,
       {static_cast<float>(1000 / 32767.0)}},
      {"s16 one byte gives none", FakeLoopbackSource::s16(16000, 1, {1000}), 1, {}},
      {"f32 as delivered", FakeLoopbackSource::f32(48000, 2, {0.25f, -1.5f, 1e-7f}), 12, {0.25f, -1.5f, 1e-7f}},
      {"f32 partial sample ignored", FakeLoopbackSource::f32(48000, 2, {0.5f, 0.75f}), 6, {0.5f}},
      {"other formats give nothing", {16000, 1, SampleFormat::I32, std::vector<unsigned char>(8, 1)}, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Points into the bytes of the case without copying, so the table must stay alive during the
    // conversion.
    LoopbackBuffer buffer{c.buffer.sample_rate, c.buffer.channels, c.buffer.format, c.buffer.bytes.data(),
                          c.byte_count};
    EXPECT_EQ(detail::convert_loopback_buffer(buffer), c.expected);
  }
  EXPECT_FLOAT_EQ(static_cast<float>(-32768 / 32767.0), -1.0000305f);
  // Not-a-number passes through untouched; the mixer downstream decides what to do with it.
  auto nan_buffer = FakeLoopbackSource::f32(16000, 1, {nan});
  auto converted = detail::convert_loopback_buffer(
      {16000, 1, SampleFormat::F32, nan_buffer.bytes.data(), nan_buffer.bytes.size()});
  ASSERT_EQ(converted.size(), 1u);
  // A not-a-number value is unequal even to itself, so a table row compared by equality could
  // never pass.
  EXPECT_TRUE(std::isnan(converted[0]));
}

// Owns the fake source. Captures are locals of the test bodies and are destroyed first, so the
// source is still there when a running capture ends in its destructor.
class SystemAudioCaptureTest : public ::testing::Test {
 protected:
  FakeLoopbackSource source_;
};

TEST_F(SystemAudioCaptureTest, UnavailableSourceRefusesTheCapture) {
  source_.set_available(false);
  auto capture = SystemAudioCapture::create(source_, 16000, 1);
  ASSERT_FALSE(capture);
  EXPECT_EQ(capture.error().to_string(), "Audio error: System audio capture is unavailable");
  auto stream = SystemAudioStream::start(source_, std::nullopt);
  ASSERT_FALSE(stream);
  // Both ways in are refused before the source is asked to open anything.
  EXPECT_TRUE(source_.opens().empty());
}

TEST_F(SystemAudioCaptureTest, StartsOnceAndLogsIt) {
  auto capture = SystemAudioCapture::create(source_, 48000, 2);
  ASSERT_TRUE(capture);
  const auto mark = captured_log().mark();
  auto receiver = capture->start();
  ASSERT_TRUE(receiver) << receiver.error().to_string();
  EXPECT_EQ(source_.opens(), (std::vector<FakeLoopbackSource::OpenRequest>{{48000, 2}}));
  EXPECT_EQ(receiver->sample_rate(), 48000u);
  EXPECT_EQ(receiver->channels(), 2u);

  auto second = capture->start();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().to_string(), "Audio error: Already capturing");
  // The second start is turned down without reaching the source, so the running stream is
  // undisturbed.
  EXPECT_EQ(source_.opens().size(), 1u);
  if (captured_log().installed()) {
    EXPECT_EQ(captured_log().texts_since(mark, kTarget),
              std::vector<std::string>{"INFO System audio capture started (48000Hz, 2 channels)"});
  }
}

TEST_F(SystemAudioCaptureTest, AFailedOpenLeavesTheCaptureIdle) {
  auto capture = SystemAudioCapture::create(source_, 16000, 1);
  ASSERT_TRUE(capture);
  // Fails just one open. The start that follows must succeed, which it could not if the failed
  // attempt had left the capture marked as running.
  source_.fail_next_open("device not available: the sound server has no output to record");
  auto failed = capture->start();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            "Audio error: Failed to start capture: device not available: the sound server has no output to record");
  auto receiver = capture->start();
  ASSERT_TRUE(receiver) << receiver.error().to_string();
}

TEST_F(SystemAudioCaptureTest, TheFirstBufferAloneSetsTheVerifiedRate) {
  struct Case {
    std::string name;
    std::vector<FakeLoopbackSource::Buffer> buffers;
    std::optional<std::uint32_t> expected;
    std::string logged;
  };
  // The check is spent by the first buffer whatever it contains. With 48000 then 44100 the rate
  // stays 48000; with a first rate of 0 it stays unknown, even though the second buffer says
  // 16000.
  const Case cases[] = {
      {"nothing delivered", {}, std::nullopt, ""},
      {"first buffer's rate kept",
       {FakeLoopbackSource::s16(48000, 2, {1, 2}), FakeLoopbackSource::s16(44100, 2, {1, 2})},
       48000,
       "INFO System audio verified format: rate=48000Hz, channels=2, bits=16, pcm=true, float=false"},
      {"first buffer without a rate spends the check",
       {FakeLoopbackSource::f32(0, 0, {0.5f}), FakeLoopbackSource::f32(16000, 1, {0.5f})},
       std::nullopt,
       "INFO System audio verified format: rate=unknownHz, channels=unknown, bits=32, pcm=true, float=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto capture = SystemAudioCapture::create(source_, 16000, 1);
    ASSERT_TRUE(capture);
    auto receiver = capture->start();
    ASSERT_TRUE(receiver);
    const auto mark = captured_log().mark();
    for (const auto& buffer : c.buffers) EXPECT_TRUE(source_.deliver(buffer));
    EXPECT_EQ(receiver->verified_sample_rate(), c.expected);
    if (captured_log().installed()) {
      std::vector<std::string> format_lines;
      for (const auto& text : captured_log().texts_since(mark, kTarget)) {
        // The target carries other messages too, so only the format lines are kept; the comparison
        // then also proves that two buffers log one line.
        if (text.find("verified format") != std::string::npos) format_lines.push_back(text);
      }
      EXPECT_EQ(format_lines, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    }
    // The rows share source_, so each capture is stopped before the next row starts another.
    ASSERT_TRUE(capture->stop());
  }
}

TEST_F(SystemAudioCaptureTest, ReceiverTakesConvertedSamplesInOrder) {
  auto stream = SystemAudioStream::start(source_, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();
  // Without a requested rate the stream opens at 16000 Hz, with one channel.
  EXPECT_EQ(source_.opens(), (std::vector<FakeLoopbackSource::OpenRequest>{{16000, 1}}));
  EXPECT_EQ(stream->sample_rate(), 16000u);
  EXPECT_EQ(stream->channels(), 1u);
  ASSERT_NE(stream->receiver(), nullptr);

  // Two buffers in different formats end up as one sequence: 32767 becomes 1.0, and the F32 value
  // follows unchanged.
  ASSERT_TRUE(source_.deliver(FakeLoopbackSource::s16(16000, 1, {32767, 0})));
  ASSERT_TRUE(source_.deliver(FakeLoopbackSource::f32(16000, 1, {0.25f})));
  EXPECT_EQ(stream->receiver()->read_samples(2), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(stream->receiver()->read_samples(5), (std::vector<float>{0.25f}));
  // An empty ring gives an empty result instead of waiting for more samples.
  EXPECT_EQ(stream->receiver()->read_samples(5), std::vector<float>{});
  EXPECT_EQ(stream->receiver()->verified_sample_rate(), 16000u);
}

TEST_F(SystemAudioCaptureTest, StopEndsDeliveryAndReads) {
  auto capture = SystemAudioCapture::create(source_, 16000, 1);
  ASSERT_TRUE(capture);
  auto receiver = capture->start();
  ASSERT_TRUE(receiver);
  ASSERT_TRUE(source_.deliver(FakeLoopbackSource::s16(16000, 1, {100, 200, 300})));

  const auto mark = captured_log().mark();
  ASSERT_TRUE(capture->stop());
  EXPECT_FALSE(source_.streaming());
  EXPECT_EQ(source_.stop_count(), 1);
  // The ring still holds three samples, but a stopped capture reads nothing and takes no more buffers.
  EXPECT_EQ(receiver->read_samples(10), std::vector<float>{});
  EXPECT_FALSE(source_.deliver(FakeLoopbackSource::s16(16000, 1, {1})));

  ASSERT_TRUE(capture->stop());  // idle: succeeds without a word
  // The second stop does not reach the source again.
  EXPECT_EQ(source_.stop_count(), 1);
  if (captured_log().installed()) {
    EXPECT_EQ(captured_log().texts_since(mark, kTarget),
              std::vector<std::string>{"INFO System audio capture stopped"});
  }

  // A stopped capture starts again and keeps what its ring held.
  auto again = capture->start();
  ASSERT_TRUE(again);
  // The read made while stopped returned nothing and also consumed nothing, so all three samples
  // are still there.
  EXPECT_EQ(again->read_samples(10).size(), 3u);
}

TEST_F(SystemAudioCaptureTest, ReportsOverwrittenSamplesOnceWhenTheCaptureEnds) {
  if (!captured_log().installed()) GTEST_SKIP() << "another log sink was installed first";
  const auto warnings = [](std::size_t mark) {
    std::vector<std::string> out;
    for (const auto& text : captured_log().texts_since(mark, kTarget)) {
      // rfind with position 0 can match only at the start, so this tests for the prefix without
      // searching the whole line.
      if (text.rfind("WARN", 0) == 0) out.push_back(text);
    }
    return out;
  };
  const std::string kLost64000 =
      "WARN System audio reader fell behind: 64000 samples were overwritten before they were read";

  // A 16 kHz mono ring holds 32000 samples. The reader takes 1000 of every 8000 delivered, so it falls
  // behind: 36000 unread after the fifth delivery leave 4000 readable, and exactly 32000 unread after the
  // ninth leave none. 2 x 32000 are lost.
  const auto lag = [this](const AudioSampleReceiver& receiver) {
    std::size_t read = 0;
    // Of the ten reads, the ninth finds the ring seemingly empty and gets nothing, so 9000 samples
    // are read in all. The last delivery brings 8000, of which 7000 stay unread.
    for (int i = 0; i < 10; ++i) {
      // The ASSERT macros return without a value, which a lambda returning a count does not allow,
      // hence EXPECT.
      EXPECT_TRUE(source_.deliver(FakeLoopbackSource::s16(16000, 1, std::vector<std::int16_t>(8000, 7))));
      read += receiver.read_samples(1000).size();
    }
    return read;
  };

  auto capture = SystemAudioCapture::create(source_, 16000, 1);
  ASSERT_TRUE(capture);
  auto receiver = capture->start();
  ASSERT_TRUE(receiver);
  const auto mark = captured_log().mark();
  const std::size_t read = lag(*receiver);
  EXPECT_TRUE(warnings(mark).empty()) << "nothing is reported while the capture runs";
  // Takes the remaining 7000, so 9000 + 7000 + 64000 accounts for all 80000. It must also empty
  // the ring: a restart keeps old samples, and the second capture below expects to read just its
  // own three.
  const std::size_t left = receiver->read_samples(80000).size();
  EXPECT_EQ(80000u, read + left + 64000u);
  ASSERT_TRUE(capture->stop());
  // Both losses of 32000 are reported together in one warning at the stop.
  EXPECT_EQ(warnings(mark), std::vector<std::string>{kLost64000});

  // The count belongs to the capture that lost the samples: a stop of the idle capture and a clean second
  // capture report nothing more.
  ASSERT_TRUE(capture->stop());
  auto again = capture->start();
  ASSERT_TRUE(again);
  ASSERT_TRUE(source_.deliver(FakeLoopbackSource::s16(16000, 1, {1, 2, 3})));
  EXPECT_EQ(again->read_samples(10).size(), 3u);
  ASSERT_TRUE(capture->stop());
  // Still counted from the first mark, so a repeated report by either later stop would add a
  // second line here.
  EXPECT_EQ(warnings(mark), std::vector<std::string>{kLost64000});

  // A capture destroyed while it runs ends all the same, and reports.
  const auto dropped_mark = captured_log().mark();
  {
    // The inner scope ends the stream through its destructor, without a call to stop.
    auto stream = SystemAudioStream::start(source_, 16000);
    ASSERT_TRUE(stream);
    lag(*stream->receiver());
  }
  EXPECT_FALSE(source_.streaming());
  EXPECT_EQ(warnings(dropped_mark), std::vector<std::string>{kLost64000});
}

TEST_F(SystemAudioCaptureTest, StreamErrorsAreOnlyLogged) {
  auto stream = SystemAudioStream::start(source_, 16000);
  ASSERT_TRUE(stream);
  const auto mark = captured_log().mark();
  ASSERT_TRUE(source_.fail_stream("device no longer available: speakers.monitor"));
  // An error reported by the source does not end the stream; buffers delivered afterwards are
  // still converted and readable.
  ASSERT_TRUE(source_.deliver(FakeLoopbackSource::s16(16000, 1, {32767})));
  EXPECT_EQ(stream->receiver()->read_samples(1), std::vector<float>{1.0f});
  if (captured_log().installed()) {
    EXPECT_TRUE(captured_log().contains_since(
        mark, "ERROR System audio stream error: device no longer available: speakers.monitor", kTarget));
  }
}

TEST_F(SystemAudioCaptureTest, StreamStopDropsTheReceiver) {
  auto stream = SystemAudioStream::start(source_, 44100);
  ASSERT_TRUE(stream);
  // The requested rate reaches the source unchanged, and the stream again asks for one channel.
  EXPECT_EQ(source_.opens(), (std::vector<FakeLoopbackSource::OpenRequest>{{44100, 1}}));
  ASSERT_TRUE(stream->stop());
  // receiver() returns null from here on, so code that may run after a stop has to check the
  // pointer before reading.
  EXPECT_EQ(stream->receiver(), nullptr);
  EXPECT_FALSE(source_.streaming());
  // Stopping twice succeeds, as it does for the capture.
  EXPECT_TRUE(stream->stop());
}

}  // namespace
}  // namespace orlix::audio::testing
