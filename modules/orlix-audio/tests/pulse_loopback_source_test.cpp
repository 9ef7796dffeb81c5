/*
 * Plays audio into the private server's null output and checks what the loopback source records
 * from its monitor: the samples, the declared shape, the silence after stop and the loss of the
 * output. The fixture's open() ties both callbacks to one Recording, which the server side fills
 * and the test thread reads. A stream has to be open before anything is played, since the monitor
 * passes on only what sounds while it is being recorded. The last test needs no server and points
 * PULSE_SERVER at a dead socket path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orlix/audio/platform/pulse_audio.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "pulse_test_support.h"

namespace orlix::audio::testing {
namespace {

class PulseLoopbackSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    server_ = std::move(*started);
    source_ = make_pulse_loopback_source();
  }

  // What the buffers said about themselves, and their samples.
  struct Recording {
    // Guards shapes alone. The collector has a lock of its own, and the callback releases this one
    // before it appends samples.
    std::mutex mutex;
    std::vector<LoopbackBuffer> shapes;  // bytes pointers are stale; only the description is kept
    SampleCollector samples;
  };

  // Both callbacks keep a reference to the recording, so it must outlive the returned stream; the
  // tests declare it first for that reason.
  Result<std::unique_ptr<LoopbackStream>> open(Recording& recording, std::uint32_t rate, std::uint16_t channels) {
    return source_->open(
        rate, channels,
        [&recording](const LoopbackBuffer& buffer) {
          {
            std::lock_guard lock(recording.mutex);
            recording.shapes.push_back(buffer);
          }
          recording.samples.append(buffer.bytes, buffer.byte_count);
        },
        [&recording](const std::string& message) { recording.samples.note_error(message); });
  }

  std::unique_ptr<PrivatePulseServer> server_;
  std::unique_ptr<LoopbackSource> source_;
};

TEST_F(PulseLoopbackSourceTest, RecordsWhatIsPlayedBitExact) {
  ASSERT_TRUE(source_->is_available());
  Recording recording;
  // The null output's own format, so the server passes the samples through untouched.
  auto stream = open(recording, 44100, 2);
  ASSERT_TRUE(stream) << stream.error().to_string();

  const auto pattern = counting_pattern(44100);  // half a second of stereo frames
  // The first few milliseconds a player sends can go by before the monitor passes them on, so the pattern
  // follows a lead of silence.
  std::vector<std::int16_t> played(30000, 0);
  // The lead of 30000 values is 15000 stereo frames, about 340 ms at 44.1 kHz. The 8820 zeros
  // added after the pattern are another 100 ms.
  played.insert(played.end(), pattern.begin(), pattern.end());
  played.resize(played.size() + 8820, 0);
  ASSERT_TRUE(server_->play_into_sink(played, 44100, 2));
  EXPECT_TRUE(recording.samples.wait_until([&](const auto& samples, const auto&) { return contains(samples, pattern); }))
      << "recorded " << recording.samples.samples().size() << " samples";
  std::lock_guard lock(recording.mutex);
  ASSERT_FALSE(recording.shapes.empty());
  for (const auto& shape : recording.shapes) {
    EXPECT_EQ(shape.sample_rate, 44100u);
    EXPECT_EQ(shape.channels, 2u);
    EXPECT_EQ(shape.format, SampleFormat::I16);
  }
}

TEST_F(PulseLoopbackSourceTest, DeliversTheAskedShapeAndNothingAfterStop) {
  Recording recording;
  auto stream = open(recording, 16000, 1);
  ASSERT_TRUE(stream) << stream.error().to_string();
  std::vector<std::int16_t> tone(16000);
  // A square wave that changes sign every 20 samples: indexes 0 to 19 give 8000, 20 to 39 give
  // -8000. The period of 40 samples is 400 Hz at 16 kHz, and no sample is zero.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 20) % 2 == 0 ? 8000 : -8000;
  ASSERT_TRUE(server_->play_into_sink(tone, 16000, 1));
  ASSERT_TRUE(recording.samples.wait_until([](const auto& samples, const auto&) {
    // Only non-zero samples are counted, as resampling to and from the output's format changes the
    // exact values. More than 8000 means over half of the tone has arrived.
    return std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }) > 8000;
  }));
  {
    // The inner block gives the mutex back before stop() is called, so a callback that is waiting
    // for it can still finish.
    std::lock_guard lock(recording.mutex);
    EXPECT_EQ(recording.shapes.front().sample_rate, 16000u);
    EXPECT_EQ(recording.shapes.front().channels, 1u);
    EXPECT_EQ(recording.shapes.front().format, SampleFormat::I16);
  }

  ASSERT_TRUE((*stream)->stop());
  // Taken after stop() has returned, so the count must be final: playing the whole tone again may
  // not add a block.
  const std::size_t blocks = recording.samples.blocks();
  ASSERT_TRUE(server_->play_into_sink(tone, 16000, 1));
  EXPECT_EQ(recording.samples.blocks(), blocks);
  EXPECT_TRUE((*stream)->stop());  // idempotent
  EXPECT_TRUE(recording.samples.errors().empty());
}

TEST_F(PulseLoopbackSourceTest, UnavailableWithoutAnOutput) {
  Recording recording;
  auto stream = open(recording, 16000, 1);
  ASSERT_TRUE(stream) << stream.error().to_string();
  // Removing the null output takes its monitor with it, and the monitor is what the open stream
  // records.
  auto unloaded = server_->run({"pactl", "unload-module", "module-null-sink"});
  ASSERT_TRUE(unloaded);
  ASSERT_EQ(*unloaded, 0);
  // The running recording ends with the transient text the audio thread retries on.
  EXPECT_TRUE(recording.samples.wait_until([](const auto&, const auto& errors) { return !errors.empty(); }));
  EXPECT_EQ(recording.samples.errors(), std::vector<std::string>{"device no longer available: speakers.monitor"});

  // Availability follows the server's present state: the same source object opened a stream a
  // moment ago. A new open says "not available", unlike the "no longer available" of the stream
  // that was cut off.
  EXPECT_FALSE(source_->is_available());
  auto again = open(recording, 16000, 1);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "Audio error: device not available: the sound server has no output to record");
}

TEST(PulseLoopbackSourceWithoutServerTest, IsUnavailable) {
  const char* old = std::getenv("PULSE_SERVER");
  // The value is copied because setenv may invalidate what getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/orlix-test/native", 1);
  auto source = make_pulse_loopback_source();
  EXPECT_FALSE(source->is_available());
  // No callbacks are needed, as the open has to fail before any audio could flow.
  auto stream = source->open(16000, 1, nullptr, nullptr);
  ASSERT_FALSE(stream);
  EXPECT_NE(stream.error().to_string().find("device not available"), std::string::npos);
  if (old) {
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
}

}  // namespace
}  // namespace orlix::audio::testing
