/*
 * Exercises the gate that picks which captured frames are sent, then the loop that feeds it from a
 * watch channel and hands the resulting blocks to a sink. The gate is driven directly, frame by
 * frame, and its counters are compared with the expected decisions. The loop runs until the
 * capture ends, the channel closes, a stop is requested or the sink returns false, and the tests
 * bring about each of these ends.
 */
#include "live_transcript/live_audio_forwarder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orlix::live_transcript {
namespace {

// The level is set apart from the samples, which are a constant 100, so a test can pair a loud or
// quiet level with the same audio.
audio::CaptureChunk frame(float level, bool is_speech, std::size_t samples = 480) {
  return {.samples = std::vector<std::int16_t>(samples, 100), .level = level, .is_speech = is_speech};
}

// A loud or speech frame lets the next two quiet frames through as well, and a new one restarts
// that count. With speech in frames 1 and 3, frames 4 and 5 still pass and frame 6 is dropped.
TEST(LiveAudioGate, SendsSpeechWithHangoverAndTheFirstTwoFrames) {
  // Comparisons with NaN are false, so such a level cannot reach the threshold; only the first-two
  // rule lets these frames pass.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Frame {
    float level;
    bool speech;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::vector<bool> sent;
  } const cases[] = {
      {"quiet_after_the_first_two_is_dropped",
       {{0.005f, false}, {0.005f, false}, {0.005f, false}, {0.005f, false}},
       {true, true, false, false}},
      {"loud_frame_then_two_quiet_ones",
       {{0.0f, false}, {0.0f, false}, {0.2f, false}, {0.0f, false}, {0.0f, false}, {0.0f, false}},
       {true, true, true, true, true, false}},
      {"threshold_is_inclusive",
       {{0.0f, false}, {0.0f, false}, {0.01f, false}, {0.0f, false}, {0.0f, false}, {0.0f, false}},
       {true, true, true, true, true, false}},
      {"speech_flag_alone_opens_the_gate",
       {{0.0f, false}, {0.0f, false}, {0.0f, false}, {0.0f, true}, {0.0f, false}, {0.0f, false}, {0.0f, false}},
       {true, true, false, true, true, true, false}},
      {"speech_renews_the_hangover",
       {{0.0f, true}, {0.0f, false}, {0.0f, true}, {0.0f, false}, {0.0f, false}, {0.0f, false}},
       {true, true, true, true, true, false}},
      {"nan_level_is_quiet", {{nan, false}, {nan, false}, {nan, false}}, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hangover and the counters carry over between frames, so each case needs a fresh gate.
    LiveAudioGate gate;
    std::vector<bool> sent;
    // Input already at 16 kHz keeps its length, which is why the sample total below is 480 per
    // passed frame.
    for (const auto& f : c.frames) sent.push_back(gate.admit(frame(f.level, f.speech), 16000).has_value());
    EXPECT_EQ(sent, c.sent);
    const auto passed = static_cast<std::uint64_t>(std::count(c.sent.begin(), c.sent.end(), true));
    EXPECT_EQ(gate.counts().seen, c.frames.size());
    EXPECT_EQ(gate.counts().sent, passed);
    EXPECT_EQ(gate.counts().dropped_silence, c.frames.size() - passed);
    EXPECT_EQ(gate.counts().samples_sent, passed * 480);
  }
}

TEST(LiveAudioGate, ResamplesToSixteenKilohertz) {
  LiveAudioGate gate;
  // 4800 samples at 48 kHz last 100 ms, which is 1600 at 16 kHz; samples_sent counts the resampled
  // length.
  const auto block = gate.admit(frame(0.5f, true, 4800), 48000);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->size(), 1600u);
  EXPECT_EQ(gate.counts().samples_sent, 1600u);
}

// The forwarder reads only the newest frame: frames published while the sink is busy are skipped.
TEST(ForwardLiveAudio, TakesTheLatestFrameAndEndsWithTheCapture) {
  auto [tx, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
  std::vector<std::size_t> lengths;
  std::mutex mu;
  std::condition_variable cv;
  // Both flags and lengths are shared with the forwarder thread and guarded by mu.
  bool busy = false, release = false;
  std::thread forwarder([&, rx = rx] {
    const auto outcome = forward_live_audio(rx, 16000, {}, [&](ForwardedBlock&& b) {
      std::unique_lock lock(mu);
      lengths.push_back(b.samples.size());
      if (lengths.size() == 1) {
        busy = true;
        cv.notify_all();
        // Waiting gives up mu, so the test can take it to set release while the forwarder is still
        // held inside the sink.
        cv.wait(lock, [&] { return release; });
      }
      return true;
    });
    EXPECT_EQ(outcome.end, LiveAudioEnd::CaptureEnded);
    EXPECT_EQ(outcome.counts.seen, 2u);
    EXPECT_EQ(outcome.counts.sent, 2u);
  });
  tx.send(frame(0.5f, true, 10));
  {
    std::unique_lock lock(mu);
    // Without this wait the 10-sample frame could be overwritten before the forwarder had read it.
    cv.wait(lock, [&] { return busy; });
  }
  tx.send(frame(0.5f, true, 20));  // overwritten before the forwarder looks again
  tx.send(frame(0.5f, true, 30));
  {
    std::lock_guard lock(mu);
    // Set under mu, so the change cannot fall between the sink's check of release and its sleep,
    // where the notification would be lost.
    release = true;
  }
  cv.notify_all();
  // The capture ends only after the forwarder has read the last frame.
  for (;;) {
    {
      std::lock_guard lock(mu);
      if (lengths.size() == 2) break;
    }
    std::this_thread::yield();
  }
  // The channel holds one value, so sending this earlier could replace the 30-sample frame unread.
  tx.send(std::nullopt);
  forwarder.join();
  EXPECT_EQ(lengths, (std::vector<std::size_t>{10, 30}));
}

TEST(ForwardLiveAudio, EndsOnClosedChannelStopAndRefusingSink) {
  {
    auto [tx, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
    tx.send(frame(0.5f, true));
    { auto gone = std::move(tx); }
    int blocks = 0;
    // The comma operator counts the block and then returns true, which keeps the loop going.
    const auto outcome = forward_live_audio(rx, 16000, {}, [&](ForwardedBlock&&) { return ++blocks, true; });
    EXPECT_EQ(outcome.end, LiveAudioEnd::ChannelClosed);
    EXPECT_EQ(blocks, 1);  // the frame published before the close still goes
  }
  {
    auto [tx, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
    tx.send(frame(0.5f, true));
    const auto outcome = forward_live_audio(rx, 16000, {}, [](ForwardedBlock&&) { return false; });
    EXPECT_EQ(outcome.end, LiveAudioEnd::SinkRefused);
  }
  {
    // The sender outlives the join below, so a closed channel cannot be what ends this loop.
    auto [tx, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
    std::stop_source stop;
    std::thread forwarder([&, rx = rx] {
      EXPECT_EQ(forward_live_audio(rx, 16000, stop.get_token(), [](ForwardedBlock&&) { return true; }).end,
                LiveAudioEnd::Stopped);
    });
    tx.send(std::nullopt);  // empty before any frame: not the end of the capture
    stop.request_stop();
    forwarder.join();
  }
}

}  // namespace
}  // namespace orlix::live_transcript
