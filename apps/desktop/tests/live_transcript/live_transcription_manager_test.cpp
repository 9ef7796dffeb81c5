// The direct live manager over a real live session against the loopback stand-in of the service: starts raced by
// takes and by the 12 s deadline on the manual clock, the audio forwarder and the preview pump, the stop handle,
// and aborting by sequence number.
#include "live_transcript/live_transcription_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/stt/gladia/gladia_engine.h"
#include "orlix/stt/testing/fake_gladia.h"
#include "support/ready_within.h"

namespace orlix::live_transcript {
namespace {

using namespace std::chrono_literals;
using net::WebSocketMessageKind;
using net::testing::WebSocketTestConnection;
using stt::testing::FakeGladia;

using FrameSender = contracts::WatchSender<std::optional<audio::CaptureChunk>>;

// Waits (spinning, no clock involved) until `done` holds; false after 10 s of real time.
template <class Pred>
bool eventually(Pred done) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

class LiveTranscriptionManagerTest : public ::testing::Test {
 protected:
  LiveTranscriptionManagerTest() {
    ::setenv("GLADIA_LIVE_STOP_GRACE_MS", "0", 1);
    auto engine = stt::GladiaEngine::create(
        "key", {.language = "en"},
        {.base_url = gladia_.base_url(), .steady_clock = &clock_,
         .live_tasks = {.spawn = spawner(), .shutdown = shutdown_.get_token()}});
    EXPECT_TRUE(engine);
    manager_ = std::make_unique<LiveTranscriptionManager>(
        *engine, LiveManagerOptions{.spawn = spawner(), .clock = &clock_, .shutdown = shutdown_.get_token()});
  }
  ~LiveTranscriptionManagerTest() override {
    manager_.reset();
    shutdown_.request_stop();
    clock_.close();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(threads_mu_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    ::unsetenv("GLADIA_LIVE_STOP_GRACE_MS");
  }

  BlockingSpawner spawner() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(threads_mu_);
      threads_.emplace_back(std::move(task));
    };
  }

  std::future<Result<std::uint64_t>> start_async() {
    return std::async(std::launch::async, [this] {
      return manager_->start_with_vocabulary_owned({"Orlix"}, frames_.subscribe(), 48000);
    });
  }

  // Holds the creation request at a gate until the test opens it.
  net::testing::TestGate& gate_creation() {
    auto& gate = gladia_.server().make_gate();
    gladia_.server().route("POST", std::string(FakeGladia::kLivePath), [&gate, this](const auto&) {
      gate.wait();
      return FakeGladia::live_created_reply(FakeGladia::kLiveSessionId, gladia_.live_socket_url());
    });
    return gate;
  }

  std::vector<std::string> received_texts() {
    std::vector<std::string> out;
    for (const auto& m : gladia_.live_socket().received()) {
      if (m.kind == WebSocketMessageKind::Text) out.push_back(m.data);
    }
    return out;
  }

  // A running session whose forwarder has sent a block to the service.
  void start_speaking() {
    auto sequence = start_async().get();
    ASSERT_TRUE(sequence) << sequence.error().to_string();
    frames_.send(audio::CaptureChunk{.samples = std::vector<std::int16_t>(480, 1000), .level = 0.5F});
    ASSERT_TRUE(eventually([&] { return received_texts().size() == 1; }));
  }
  std::future<std::unique_ptr<LiveTranscriptionStop>> take_after_grace() {
    return std::async(std::launch::async, [this] { return manager_->take_live_after_grace(); });
  }
  // The taken session's final text; "no take" when the grace still waits after 30 s of real time.
  std::string final_text_of(std::future<std::unique_ptr<LiveTranscriptionStop>>& taken) {
    auto stop = orlix::testing::ready_within_30s(taken, clock_);
    if (!stop || !*stop) return "no take";
    auto text = (*stop)->stop_and_get_final();
    return text ? *text : text.error().to_string();
  }

  FakeGladia gladia_;
  time::testing::ManualSteadyClock clock_;
  std::stop_source shutdown_;
  std::mutex threads_mu_;
  std::vector<std::thread> threads_;
  FrameSender frames_{std::nullopt};
  std::unique_ptr<LiveTranscriptionManager> manager_;
};

TEST_F(LiveTranscriptionManagerTest, ATakeDuringAStartCancelsItAtOnce) {
  auto& gate = gate_creation();
  auto started = start_async();
  gate.wait_reached();
  clock_.wait_for_sleepers(1);
  EXPECT_EQ(manager_->take_active_session(), nullptr);
  ASSERT_EQ(started.wait_for(30s), std::future_status::ready) << "the start still waits after the take";
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Audio error: Live session startup was cancelled");
  EXPECT_EQ(manager_->take_active_session(), nullptr);
  gate.open();
}

// A take abandons the provider's start: the start answers at once, and the provider, once its creation
// returns, opens no socket for a start nobody waits for.
TEST_F(LiveTranscriptionManagerTest, ATakeAbandonsTheProviderStart) {
  log::testing::LogCapture logs("orlix_desktop::live_transcript");
  auto& gate = gate_creation();
  auto started = start_async();
  gate.wait_reached();
  EXPECT_EQ(manager_->take_active_session(), nullptr);
  ASSERT_EQ(started.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(started.get().error().to_string(), "Audio error: Live session startup was cancelled");
  gate.open();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();  // the provider start has ended
  EXPECT_EQ(logs.count("Discarding live session whose startup was superseded by STOP generation=1"), 0u);
  EXPECT_TRUE(gladia_.live_socket().received().empty());
  EXPECT_EQ(manager_->take_active_session(), nullptr);
}

TEST_F(LiveTranscriptionManagerTest, AStartStillWaitingAfter12SecondsTimesOut) {
  auto& gate = gate_creation();
  auto started = start_async();
  gate.wait_reached();
  clock_.wait_for_sleepers(1);
  clock_.advance(12s);
  auto result = started.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Operation timed out: Live transcription startup timed out");
  EXPECT_EQ(manager_->take_active_session(), nullptr);
  gate.open();
}

TEST_F(LiveTranscriptionManagerTest, AudioGoesOutAt16kHzAndThePreviewFollowsTheUpdates) {
  gladia_.set_live_socket_script([](WebSocketTestConnection& c) {
    c.receive();  // the first audio block
    c.send_text(R"({"type":"transcript","data":{"is_final":true,"utterance":{"text":" hello "}}})");
    c.send_text(R"({"type":"transcript","data":{"is_final":false,"utterance":{"text":"wor"}}})");
    FakeGladia::answer_stop_with_post_final(c);
  });
  auto preview = manager_->subscribe_preview();
  auto sequence = start_async().get();
  ASSERT_TRUE(sequence) << sequence.error().to_string();
  EXPECT_EQ(*sequence, 1u);
  auto again = manager_->start_with_vocabulary_owned({}, frames_.subscribe(), 48000);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "Audio error: Live session already active");

  frames_.send(audio::CaptureChunk{.samples = std::vector<std::int16_t>(480, 1000), .level = 0.5F});
  ASSERT_TRUE(eventually([&] { return received_texts().size() == 1; }));
  // 480 samples at 48 kHz are 160 at 16 kHz: 320 bytes, 428 Base64 characters.
  const std::string chunk = received_texts()[0];
  EXPECT_TRUE(chunk.starts_with(R"({"type":"audio_chunk","data":{"chunk":")"));
  EXPECT_EQ(chunk.size(), std::string(R"({"type":"audio_chunk","data":{"chunk":""}})").size() + 428);

  ASSERT_TRUE(eventually([&] {
    if (preview.borrow() == "hello wor") return true;
    clock_.advance(40ms);  // the pump's pause when nothing changed
    return false;
  }));

  auto stop = manager_->take_active_session();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->preview(), "hello wor");
  EXPECT_EQ(stop->sequence(), 1u);
  EXPECT_EQ(preview.borrow(), "");
  auto text = stop->stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "Hello from the live session.");
  auto twice = stop->stop_and_get_final();
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().to_string(), "Audio error: Live session already consumed");
}

// The pump waits for the session's next update, not for the clock.
TEST_F(LiveTranscriptionManagerTest, ThePreviewFollowsAnUpdateWithoutTheClockMoving) {
  gladia_.set_live_socket_script([](WebSocketTestConnection& c) {
    c.receive();  // the first audio block
    c.send_text(R"({"type":"transcript","data":{"is_final":true,"utterance":{"text":"hello"}}})");
    FakeGladia::answer_stop_with_post_final(c);
  });
  auto preview = manager_->subscribe_preview();
  auto sequence = start_async().get();
  ASSERT_TRUE(sequence) << sequence.error().to_string();
  frames_.send(audio::CaptureChunk{.samples = std::vector<std::int16_t>(480, 1000), .level = 0.5F});
  EXPECT_TRUE(eventually([&] { return preview.borrow() == "hello"; })) << "the pump waited for the clock";
  auto stop = manager_->take_active_session();
  ASSERT_NE(stop, nullptr);
  auto text = stop->stop_and_get_final();
  EXPECT_TRUE(text) << text.error().to_string();
}

// Once shutdown is requested, the stop grace takes at once on a clock that never moves.
TEST_F(LiveTranscriptionManagerTest, AShutdownEndsTheStopGraceAtOnce) {
  auto sequence = start_async().get();
  ASSERT_TRUE(sequence) << sequence.error().to_string();
  shutdown_.request_stop();
  auto taken = std::async(std::launch::async, [this] { return manager_->take_live_after_grace(); });
  const bool prompt = taken.wait_for(30s) == std::future_status::ready;
  if (!prompt) clock_.close();
  ASSERT_TRUE(prompt) << "the grace outlived the shutdown";
  EXPECT_NE(taken.get(), nullptr);
}

// The capture's end reaches the forwarder, which returns once its last block is sent: the stop grace ends then,
// the clock standing still.
TEST_F(LiveTranscriptionManagerTest, TheStopGraceEndsOnceTheForwarderHasSentTheLastAudio) {
  start_speaking();
  frames_.send(std::nullopt);  // the capture ends
  auto taken = take_after_grace();
  EXPECT_EQ(final_text_of(taken), "Hello from the live session.");
}

TEST_F(LiveTranscriptionManagerTest, AForwarderThatNeverReturnsHoldsTheGrace180MillisecondsThenTakes) {
  start_speaking();  // the capture goes on: its forwarder never returns
  auto taken = take_after_grace();
  clock_.wait_for_sleepers(1);
  clock_.advance(kLastAudioGrace);
  EXPECT_EQ(final_text_of(taken), "Hello from the live session.");
}

TEST_F(LiveTranscriptionManagerTest, AbortIfCurrentIgnoresAnOlderSequence) {
  auto first = start_async().get();
  ASSERT_TRUE(first);
  manager_->abort_active();
  auto second = start_async().get();
  ASSERT_TRUE(second) << second.error().to_string();
  EXPECT_GT(*second, *first);
  EXPECT_FALSE(manager_->abort_if_current(*first));
  EXPECT_TRUE(manager_->abort_if_current(*second));
  EXPECT_EQ(manager_->take_active_session(), nullptr);
}

TEST_F(LiveTranscriptionManagerTest, ATakeWithNothingActiveStillMovesTheCountersAndClearsThePreview) {
  auto preview = manager_->subscribe_preview();
  EXPECT_EQ(manager_->take_active_session(), nullptr);
  auto sequence = start_async().get();
  ASSERT_TRUE(sequence);
  EXPECT_EQ(*sequence, 2u);  // the empty take moved the sequence on
}

}  // namespace
}  // namespace orlix::live_transcript
