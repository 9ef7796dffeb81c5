#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud_live/cloud_live_transcription_manager.h"
#include "dictation/dictation_app_test.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/net/curl_http_client.h"

// The core's end while the relayed live transcription still works, on the relay connector the state builds for
// itself (the network thread its manager keeps) and with the agent holding the relay manager, as in the
// application: a running dictation's relay session, a dictation cancelled while its relay connect is held, and a
// relay connect held when the core goes. Whatever the manager's tasks use lives until they have ended: the
// session's abort still reaches the relay, a held connect ends as cancelled, and nothing touches the network
// thread after it has gone (which the sanitizers would report).
namespace orlix::testing {
namespace {

// The backend client's transport when the backend's base is the relay's own address: every request goes to
// the backend's routes instead, so that the state's own connector opens the relay where the backend says.
class RelayAddressedHttpClient final : public net::HttpClient {
 public:
  RelayAddressedHttpClient(std::string relay_base, std::string backend_base)
      : relay_base_(std::move(relay_base)), backend_base_(std::move(backend_base)) {}

  Result<net::HttpResponse> send_streamed(const net::HttpRequest& request, const net::HttpStreamSink& sink,
                                          std::stop_token stop) override {
    net::HttpRequest routed = request;
    if (routed.url.starts_with(relay_base_)) routed.url.replace(0, relay_base_.size(), backend_base_);
    return inner_->send_streamed(routed, sink, stop);
  }

 private:
  std::string relay_base_;
  std::string backend_base_;
  std::shared_ptr<net::HttpClient> inner_ = std::make_shared<net::CurlHttpClient>();
};

class RelayShutdown : public DictationAppTest {
 public:
  void customize(app::AppStateDeps& deps) override {
    deps.cloud_live_transcription = nullptr;  // the agent's relay slot is the state's manager
    deps.http = std::make_shared<RelayAddressedHttpClient>(backend_.relay_base_url(), backend_.base_url());
    if (relay_on_own_clock_) deps.transcription_engine.steady_clock = &relay_clock_;
  }
  void TearDown() override {
    relay_clock_.close();
    DictationAppTest::TearDown();
  }

  // A dictation started on a microphone that has delivered audio, so that the start does not wait for it.
  void start_dictation() {
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(160, 500), .is_speech = true});
    audio().send_input_samples(std::vector<std::int16_t>(160, 500));
    ASSERT_EQ(call("start_dictation"), "ok:null");
  }
  // Speaks until the relay has heard audio after the start message: the session's forwarder runs once its
  // start has installed it, which the start's caller does not wait for. False after 10 s.
  bool speak_until_the_relay_hears() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (backend_.relay_received().size() < 2) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      audio().send_chunk(audio::CaptureChunk{.samples = {1, -1}, .level = 0.5f, .is_speech = true});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool relay_received_text(const std::string& text) {
    for (const auto& m : backend_.relay_received()) {
      if (m.kind == net::WebSocketMessageKind::Text && m.data == text) return true;
    }
    return false;
  }
  bool relay_closed() {
    for (const auto& m : backend_.relay_received()) {
      if (m.kind == net::WebSocketMessageKind::Close) return true;
    }
    return false;
  }

  // The backend's address is the relay's: the state's own connector reaches it.
  ScopedEnv relay_url_{"ORLIX_BACKEND_URL", backend_.relay_base_url()};
  // The relay manager's clock when relay_on_own_clock_: one the runtime's end does not close, for a start
  // that outlives the core.
  time::testing::ManualSteadyClock relay_clock_;
  bool relay_on_own_clock_ = false;
};

TEST_F(RelayShutdown, TheCoreEndsWhileADictationsRelaySessionRuns) {
  sign_in();
  start_dictation();
  ASSERT_TRUE(speak_until_the_relay_hears());
  app_.reset();
  EXPECT_TRUE(relay_received_text(R"({"type":"abort"})")) << "the session's end reached the relay";
  EXPECT_TRUE(relay_closed());
}

TEST_F(RelayShutdown, ADictationCancelledWhileItsRelayConnectIsHeldLeavesNothingRunning) {
  auto& held = backend_.hold_next_relay();
  sign_in();
  start_dictation();
  held.wait_reached();  // accepted, the upgrade unanswered
  ASSERT_EQ(call("cancel_dictation"), "ok:null");
  app_.reset();
  EXPECT_TRUE(logged("Failed to start dictation cloud-live transcription: Audio error: Cloud live session startup "
                     "was cancelled. Falling back to batch mode."));
}

// A start whose caller still holds the manager when the core goes, as a dictation's relay start that the quit
// overtook: its connect is held by the relay, the core ends, and then the start is cancelled. The network
// thread under the connect is the manager's, so the cancel still aborts the connect on it.
TEST_F(RelayShutdown, ARelayConnectHeldWhenTheCoreEndsIsCancelledOnTheManagersNetworkThread) {
  relay_on_own_clock_ = true;
  auto& held = backend_.hold_next_relay();
  sign_in();
  auto relay = state().cloud_live();
  std::optional<cloud_live::StartResult<std::uint64_t>> started;
  std::thread start([&, frames = audio().chunks()] {
    started.emplace(relay->start_with_vocabulary_owned("session-token", std::nullopt, std::nullopt, frames, 16000));
  });
  held.wait_reached();
  app_.reset();
  relay->abort_active();
  start.join();
  ASSERT_TRUE(started);
  ASSERT_FALSE(started->has_value());
  EXPECT_EQ(started->error().text(), "Audio error: Cloud live session startup was cancelled");
  relay.reset();  // its tasks end, then its network thread
}

}  // namespace
}  // namespace orlix::testing
