// The relay manager against the fake backend (token route and live relay) on a manual clock, and its stop on
// hand-made sessions where a queue or a reader must misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/runtime.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "cloud_live/relay_tasks.h"
#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/network_io_thread.h"
#include "orlix/net/testing/web_socket_test_server.h"
#include "support/fake_backend.h"
#include "support/ready_within.h"

namespace orlix::cloud_live {
namespace {

using namespace std::chrono_literals;
using net::WebSocketMessage;
using net::WebSocketMessageKind;
using time::testing::ManualSteadyClock;

WebSocketMessage text(std::string data) { return {.kind = WebSocketMessageKind::Text, .data = std::move(data)}; }

using FrameSender = contracts::WatchSender<std::optional<audio::CaptureChunk>>;

// Threads standing in for the blocking pool, joined when the test ends.
class ThreadPool {
 public:
  ~ThreadPool() { join_all(); }
  live_transcript::BlockingSpawner spawner() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      threads_.emplace_back(std::move(task));
    };
  }
  void join_all() {
    for (;;) {
      std::vector<std::thread> threads;
      {
        std::lock_guard lock(mu_);
        threads.swap(threads_);
      }
      if (threads.empty()) return;
      for (auto& t : threads) t.join();
    }
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

class CloudLiveManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    manager.reset();
    clock.close();  // ends the sleeps of tasks still running
    pool.join_all();
  }

  StartResult<std::uint64_t> start(std::optional<std::string> language = std::nullopt,
                              std::optional<std::vector<std::string>> vocabulary = std::nullopt) {
    return manager->start_with_vocabulary_owned("session-token", std::move(language), std::move(vocabulary),
                                                frames_rx, 16000);
  }

  std::vector<WebSocketMessage> relay_texts_and_controls() { return backend.relay_received(); }

  testing::FakeBackend backend;
  ManualSteadyClock clock;
  ThreadPool pool;
  std::shared_ptr<net::HttpClient> http = std::make_shared<net::CurlHttpClient>();
  FrameSender frames{std::nullopt};
  live_transcript::LiveFrameReceiver frames_rx = frames.subscribe();
  std::stop_source shutdown;
  std::unique_ptr<CloudLiveTranscriptionManager> manager = std::make_unique<CloudLiveTranscriptionManager>(
      CloudLiveDeps{.cloud = cloud::CloudClient(backend.base_url(), 15s, http),
                    .connector = backend.relay_connector(),
                    .clock = clock,
                    .spawn = pool.spawner(),
                    .shutdown = shutdown.get_token()});
};

// The stop's grace before the take, on a clock that moves only when a test says so.
class CloudLiveGraceTest : public CloudLiveManagerTest {
 protected:
  // A running session whose forwarder has sent a frame to the relay.
  void start_speaking() {
    ASSERT_TRUE(start().has_value());
    frames.send(audio::CaptureChunk{.samples = {1, -1}, .level = 0.5f, .is_speech = true});
    backend.wait_for_relay_received(2);  // the start and the audio
  }
  std::future<std::optional<CloudLiveTranscriptionStop>> take_after_grace() {
    return std::async(std::launch::async, [this] { return manager->take_active_after_grace(); });
  }
  // The taken session's final text; "no take" when the grace still waits after 30 s of real time.
  std::string final_text_of(std::future<std::optional<CloudLiveTranscriptionStop>>& taken) {
    auto stop = orlix::testing::ready_within_30s(taken, clock);
    if (!stop) return "no take";
    if (!*stop) return "no session";
    auto text = std::move(**stop).stop_and_get_final();
    return text ? *text : text.error().to_string();
  }
  // The keepalive's sleep, and the grace's.
  static constexpr std::size_t kSleepersInTheGrace = 2;
};

// The capture's end reaches the forwarder, which returns once its last frame is queued: the grace ends then,
// the clock standing still.
TEST_F(CloudLiveGraceTest, TheGraceEndsOnceTheForwarderHasQueuedTheLastAudio) {
  start_speaking();
  frames.send(std::nullopt);  // the capture ends
  auto taken = take_after_grace();
  EXPECT_EQ(final_text_of(taken), testing::FakeBackend::kDefaultRelayTranscript);

  auto nothing = take_after_grace();
  EXPECT_EQ(final_text_of(nothing), "no session") << "without a session there is nothing to wait for";
}

TEST_F(CloudLiveGraceTest, AShutdownEndsTheGraceAtOnceAndTheSessionIsStillTaken) {
  start_speaking();  // the capture goes on: its forwarder never returns
  auto taken = take_after_grace();
  clock.wait_for_sleepers(kSleepersInTheGrace);
  shutdown.request_stop();
  EXPECT_EQ(final_text_of(taken), testing::FakeBackend::kDefaultRelayTranscript);
}

TEST_F(CloudLiveGraceTest, AForwarderThatNeverReturnsHolds180MillisecondsAndTheStopStillGivesTheText) {
  start_speaking();
  auto taken = take_after_grace();
  clock.wait_for_sleepers(kSleepersInTheGrace);
  clock.advance(live_transcript::kLastAudioGrace);
  EXPECT_EQ(final_text_of(taken), testing::FakeBackend::kDefaultRelayTranscript);
}

TEST_F(CloudLiveManagerTest, StreamsAudioAndStopsWithTheFinalTranscript) {
  backend.script_relay({.after_first_audio = {R"({"type":"partial","text":"hel"})"}});
  auto preview = manager->live_text();
  ASSERT_TRUE(start("fr", std::vector<std::string>{"Orlix"}).has_value());

  const auto handshakes = backend.relay_handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  EXPECT_EQ(handshakes[0].target, "/api/cloud/transcribe/live");
  EXPECT_EQ(net::find_header(handshakes[0].headers, "Authorization"), "Bearer op-token-1");
  ASSERT_EQ(backend.requests("/api/cloud/token").size(), 1u);
  EXPECT_NE(backend.requests("/api/cloud/token")[0].body.find("transcription"), std::string::npos);

  frames.send(audio::CaptureChunk{.samples = {1, -1}, .level = 0.5f, .is_speech = true});
  while (preview.changed() && preview.borrow_and_update() != "hel") {
  }

  auto stop = manager->take_active();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->preview(), "hel");
  EXPECT_EQ(manager->live_text().borrow(), "");
  auto final_text = std::move(*stop).stop_and_get_final();
  ASSERT_TRUE(final_text) << final_text.error().to_string();
  EXPECT_EQ(*final_text, testing::FakeBackend::kDefaultRelayTranscript);

  backend.wait_for_relay_received(3);
  const std::vector<WebSocketMessage> expected = {
      text(R"({"language":"fr","type":"start","vocabulary":["Orlix"]})"),
      text(R"({"data":"AQD//w==","type":"audio_chunk"})"),
      text(R"({"type":"stop"})"),
  };
  EXPECT_EQ(backend.relay_received(), expected);
  EXPECT_FALSE(manager->take_active());
}

// A backend that keeps the socket open once it has answered the stop: the stop ends with the final message, not
// after its 16 s bound (the clock never moves here).
TEST_F(CloudLiveManagerTest, TheStopEndsWithTheFinalMessageWhenTheBackendStaysOpen) {
  backend.script_relay({.close_after_stop = false});
  ASSERT_TRUE(start().has_value());
  frames.send(audio::CaptureChunk{.samples = {1, -1}, .level = 0.5f, .is_speech = true});
  backend.wait_for_relay_received(2);
  auto stop = manager->take_active();
  ASSERT_TRUE(stop);
  auto final_text = std::async(std::launch::async, [&] { return std::move(*stop).stop_and_get_final(); });
  ASSERT_EQ(final_text.wait_for(30s), std::future_status::ready) << "the stop waited past the final message";
  auto text = final_text.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, testing::FakeBackend::kDefaultRelayTranscript);
}

// Before the stop, a "final" message is only text: the session goes on reading.
TEST(RelayReader, AFinalMessageBeforeTheStopDoesNotEndTheSession) {
  net::testing::WebSocketTestServer relay([](net::testing::WebSocketTestConnection& c) {
    c.send_text(R"({"type":"final","text":"first"})");
    c.send_text(R"({"type":"final","text":"first and second"})");
    c.close(1000);
  });
  net::NetworkIoThread io;
  net::BeastWebSocketConnector connector(io);
  auto socket = connector.connect({.url = relay.url("/api/cloud/transcribe/live")});
  ASSERT_TRUE(socket);
  auto [tx, rx] = reader_outcome_channel();
  live_transcript::LivePreview preview;
  std::atomic<bool> stopping{false};
  run_relay_reader(**socket, std::move(tx), preview, 0, stopping, {});
  ManualSteadyClock clock;
  std::optional<ReaderOutcome> outcome;
  ASSERT_EQ(rx.wait_until(clock, clock.now(), &outcome), ReaderOutcomeReceiver::Wait::Received);
  EXPECT_EQ(std::get<LiveReaderResult>(*outcome).final_transcript, "first and second");
}

// Starts run on the blocking pool and wait for their provider task. With more starts than the pool has threads,
// every start still answers: the provider tasks never need a thread of that pool.
TEST_F(CloudLiveManagerTest, MoreStartsThanTheBlockingPoolHasThreadsAllAnswer) {
  constexpr int kThreads = 2;
  app::Runtime runtime({.workers = 1, .max_blocking_threads = kThreads});
  std::vector<app::PoolFuture<StartResult<std::uint64_t>>> starts;
  for (int i = 0; i <= kThreads; ++i) starts.push_back(runtime.spawn_blocking([&] { return start(); }));
  int started = 0;
  for (auto& s : starts) {
    ASSERT_EQ(s.wait_for(30s), std::future_status::ready) << "a start never answered";
    if (s.get()) ++started;
  }
  EXPECT_GE(started, 1);
  manager->abort_active();
}

TEST_F(CloudLiveManagerTest, StartMessageWithoutValuesAndFirstPingAtTwelveSeconds) {
  ASSERT_TRUE(start().has_value());
  backend.wait_for_relay_received(1);
  EXPECT_EQ(backend.relay_received()[0], text(R"({"language":null,"type":"start","vocabulary":null})"));

  clock.wait_for_sleepers(1);  // the keepalive (the forwarder waits for frames, not on the clock)
  clock.advance(12s - 1ms);
  clock.wait_for_sleepers(1);
  EXPECT_EQ(backend.relay_received().size(), 1u);
  clock.advance(1ms);
  backend.wait_for_relay_received(2);
  EXPECT_EQ(backend.relay_received()[1], (WebSocketMessage{.kind = WebSocketMessageKind::Ping}));
}

TEST_F(CloudLiveManagerTest, AbortSendsAbortAndCloseAndClearsThePreview) {
  ASSERT_TRUE(start().has_value());
  manager->abort_active();
  backend.wait_for_relay_received(3);
  const auto received = backend.relay_received();
  EXPECT_EQ(received[1], text(R"({"type":"abort"})"));
  EXPECT_EQ(received[2].kind, WebSocketMessageKind::Close);
  manager->abort_active();  // nothing left: still fine
  EXPECT_EQ(manager->live_text().borrow(), "");
}

TEST_F(CloudLiveManagerTest, StartFailures) {
  backend.script_token({{.status = 401, .body = "expired"}});
  auto expired = start();
  EXPECT_EQ(expired.error().text(), "Service not available: Session expired");
  EXPECT_EQ(expired.error().kind(), StartFailureKind::TokenRefused);

  ASSERT_TRUE(start().has_value());
  auto busy = start();
  EXPECT_EQ(busy.error().text(), "Audio error: Cloud live session already active");
  EXPECT_EQ(busy.error().kind(), StartFailureKind::Failed);
  manager->abort_active();

  CloudLiveTranscriptionManager elsewhere({.cloud = cloud::CloudClient("http://127.0.0.1:1", 15s, http),
                                           .connector = backend.relay_connector(),
                                           .clock = clock,
                                           .spawn = pool.spawner()});
  auto refused = elsewhere.start_with_vocabulary_owned("t", std::nullopt, std::nullopt, frames_rx, 16000);
  EXPECT_EQ(refused.error().kind(), StartFailureKind::Failed);
  ASSERT_TRUE(refused.error().cause());
  EXPECT_EQ(refused.error().cause()->kind(), error::ErrorKind::Network);
}

// Only the relay's 401 says the token was refused; every other failure of the handshake leaves it at Failed.
TEST_F(CloudLiveManagerTest, AHandshakeRefusalIsATokenRefusalOnlyFor401) {
  const struct {
    int http_status;
    StartFailureKind kind;
  } cases[] = {{401, StartFailureKind::TokenRefused}, {403, StartFailureKind::Failed},
               {404, StartFailureKind::Failed},       {500, StartFailureKind::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.http_status);
    backend.refuse_next_relay(c.http_status);
    auto refused = start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), c.kind);
    const std::string text = refused.error().text();
    EXPECT_TRUE(text.starts_with("Network error: Cloud live websocket connection failed: WebSocket handshake with "));
    EXPECT_TRUE(text.ends_with("/api/cloud/transcribe/live refused with HTTP status " + std::to_string(c.http_status)))
        << text;
  }
  EXPECT_TRUE(start().has_value()) << "a refusal leaves the slot free";
}

// A connector whose socket library throws: at the connect, or, once connected, at every receive of the socket.
class ThrowingConnector final : public net::WebSocketConnector {
 public:
  enum class Where { Connect, Receive };
  explicit ThrowingConnector(Where where) : where_(where) {}

  Result<std::unique_ptr<net::WebSocket>> connect(const net::WebSocketRequest&, std::stop_token) override {
    if (where_ == Where::Connect) throw std::runtime_error("resolver gave up");
    return std::unique_ptr<net::WebSocket>(std::make_unique<Socket>());
  }

 private:
  class Socket final : public net::WebSocket {
   public:
    Status send_text(std::string_view) override { return ok(); }
    Status send_binary(std::span<const std::uint8_t>) override { return ok(); }
    Status send_ping() override { return ok(); }
    Result<WebSocketMessage> receive(std::stop_token) override { throw std::runtime_error("frame decoder gave up"); }
    Status close(int, std::string_view) override { return ok(); }
  };
  Where where_;
};

class CloudLiveThrowingConnectorTest : public CloudLiveManagerTest {
 protected:
  void use(ThrowingConnector::Where where) {
    manager = std::make_unique<CloudLiveTranscriptionManager>(
        CloudLiveDeps{.cloud = cloud::CloudClient(backend.base_url(), 15s, http),
                      .connector = std::make_shared<ThrowingConnector>(where),
                      .clock = clock,
                      .spawn = pool.spawner()});
  }
  // The start's answer, run on a thread of its own; "no answer" when it still waits after 30 s of real time.
  std::string start_within_30s() {
    auto started = std::async(std::launch::async, [this] { return start(); });
    auto answer = orlix::testing::ready_within_30s(started, clock);
    if (!answer) return "no answer";
    return *answer ? "started" : answer->error().text();
  }
  log::testing::LogCapture logs{"orlix_desktop::cloud_live"};
};

// The start answers as a connect that failed, at once: it does not wait out its 12 s for an answer that its
// provider task never gave.
TEST_F(CloudLiveThrowingConnectorTest, AConnectThatThrowsFailsTheStartAsAConnectionFailure) {
  use(ThrowingConnector::Where::Connect);
  EXPECT_EQ(start_within_30s(), "Network error: Cloud live websocket connection failed: resolver gave up");
  EXPECT_EQ(logs.count_starting_with("Cloud live task failed"), 0u) << "the start's own catch answered it";
}

// A session task that throws is logged and ends alone; the process goes on, and the session's stop answers with
// what the reader left: nothing.
TEST_F(CloudLiveThrowingConnectorTest, ASessionTaskThatThrowsIsLoggedAndTheStopStillAnswers) {
  use(ThrowingConnector::Where::Receive);
  ASSERT_EQ(start_within_30s(), "started");
  const auto logged = [&] { return logs.has("Cloud live task failed: frame decoder gave up"); };
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!logged() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(logged());
  auto stop = manager->take_active();
  ASSERT_TRUE(stop);
  auto stopped = std::async(std::launch::async, [&] { return std::move(*stop).stop_and_get_final(); });
  auto final_text = orlix::testing::ready_within_30s(stopped, clock);
  ASSERT_TRUE(final_text) << "the stop waited for a reader that had ended";
  EXPECT_EQ(final_text->error().to_string(), "Transcription error: Cloud live final transcript channel closed");
}

// What the writer puts on the wire for each command; Abort ends it with a close frame without a reason.
TEST(RelayWriter, SendsCommandsInOrder) {
  net::testing::WebSocketTestServer relay;
  net::NetworkIoThread io;
  net::BeastWebSocketConnector connector(io);
  auto socket = connector.connect({.url = relay.url("/api/cloud/transcribe/live")});
  ASSERT_TRUE(socket);
  contracts::Channel<RelayCommand> commands(kRelayQueueCapacity);
  commands.try_send(RelayCommand::audio({1, -1}));
  commands.try_send(RelayCommand::keepalive());
  commands.try_send(RelayCommand::stop());
  commands.try_send(RelayCommand::audio({}));
  commands.try_send(RelayCommand::abort());
  commands.try_send(RelayCommand::stop());  // after the abort: never sent
  std::atomic<bool> stopping{false};
  run_relay_writer(commands, **socket, stopping, {});
  relay.wait_for_received(6);
  const std::vector<WebSocketMessage> expected = {
      text(R"({"data":"AQD//w==","type":"audio_chunk"})"),
      {.kind = WebSocketMessageKind::Ping},
      text(R"({"type":"stop"})"),
      text(R"({"data":"","type":"audio_chunk"})"),
      text(R"({"type":"abort"})"),
      {.kind = WebSocketMessageKind::Close, .data = "", .close_code = 1005},
  };
  EXPECT_EQ(relay.received(), expected);
  EXPECT_TRUE(commands.is_closed());
}

// A session whose queue and reader outcome the test controls.
struct HandMadeSession {
  std::shared_ptr<contracts::Channel<RelayCommand>> commands =
      std::make_shared<contracts::Channel<RelayCommand>>(kRelayQueueCapacity);
  std::optional<ReaderOutcomeSender> sender;
  std::optional<CloudLiveTranscriptionStop> stop;

  explicit HandMadeSession(time::SteadyClock& clock) {
    auto [tx, rx] = reader_outcome_channel();
    sender.emplace(std::move(tx));
    stop.emplace(ActiveCloudLiveSession(commands, std::move(rx), {}, {}, {}, {}), "", clock);
  }
  std::future<Result<std::string>> run() {
    return std::async(std::launch::async, [this] { return std::move(*stop).stop_and_get_final(); });
  }
  // Fills the command queue with keepalives, as a writer that sends nothing leaves it.
  void fill_queue() {
    for (std::size_t i = 0; i < kRelayQueueCapacity; ++i) ASSERT_TRUE(commands->try_send(RelayCommand::keepalive()));
  }
  std::vector<RelayCommand::Kind> queued() {
    commands->close();
    std::vector<RelayCommand::Kind> kinds;
    while (auto c = commands->receive()) kinds.push_back(c->kind);
    return kinds;
  }
};

TEST(CloudLiveStop, OutcomesOfTheWait) {
  using Kind = RelayCommand::Kind;
  {
    SCOPED_TRACE("final text");
    ManualSteadyClock clock;
    HandMadeSession s(clock);
    s.sender->send(LiveReaderResult{.final_transcript = " done "});
    EXPECT_EQ(*s.run().get(), "done");
    EXPECT_EQ(s.queued(), (std::vector<Kind>{Kind::Stop, Kind::Abort}));
  }
  {
    SCOPED_TRACE("blank outcome");
    ManualSteadyClock clock;
    HandMadeSession s(clock);
    s.sender->send(LiveReaderResult{.final_transcript = " ", .latest_partial = ""});
    EXPECT_EQ(s.run().get().error().to_string(),
              "Transcription error: Cloud live session ended without final transcript");
  }
  {
    SCOPED_TRACE("reader error");
    ManualSteadyClock clock;
    HandMadeSession s(clock);
    s.sender->send(error::Error::transcription("quota"));
    EXPECT_EQ(s.run().get().error().to_string(), "Transcription error: quota");
  }
  {
    SCOPED_TRACE("reader gone without outcome");
    ManualSteadyClock clock;
    HandMadeSession s(clock);
    s.sender.reset();
    EXPECT_EQ(s.run().get().error().to_string(), "Transcription error: Cloud live final transcript channel closed");
  }
  {
    SCOPED_TRACE("no outcome within 16 s");
    ManualSteadyClock clock;
    HandMadeSession s(clock);
    auto result = s.run();
    clock.wait_for_sleepers(1);
    clock.advance(16s - 1ms);
    clock.wait_for_sleepers(1);
    EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
    clock.advance(1ms);
    EXPECT_EQ(result.get().error().to_string(),
              "Operation timed out: Timed out waiting for cloud live final transcript");
    EXPECT_EQ(s.queued(), (std::vector<Kind>{Kind::Stop, Kind::Abort}));
  }
}

TEST(CloudLiveStop, FullQueueFor250MillisecondsGivesUp) {
  log::testing::LogCapture logs("orlix_desktop::cloud_live");
  ManualSteadyClock clock;
  HandMadeSession s(clock);
  for (std::size_t i = 0; i < kRelayQueueCapacity; ++i) ASSERT_TRUE(s.commands->try_send(RelayCommand::keepalive()));
  s.sender->send(LiveReaderResult{.final_transcript = "never read"});
  auto result = s.run();
  clock.wait_for_sleepers(1);
  clock.advance(249ms);
  clock.wait_for_sleepers(1);
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  clock.advance(1ms);
  EXPECT_EQ(result.get().error().to_string(),
            "Operation timed out: Cloud live audio queue was saturated while stopping");
  EXPECT_TRUE(logs.has("Timed out while enqueueing cloud-live STOP; falling back to durable batch"));
}

// The stop waits for room, not for the clock: the writer taking one command lets it in at once.
TEST(CloudLiveStop, RoomFreedDuringTheWaitTakesTheStopAtOnce) {
  ManualSteadyClock clock;
  HandMadeSession s(clock);
  s.fill_queue();
  auto result = s.run();
  clock.wait_for_sleepers(1);
  ASSERT_TRUE(s.commands->receive());  // the writer sends one keepalive
  s.sender->send(LiveReaderResult{.final_transcript = "done"});
  const bool answered = result.wait_for(30s) == std::future_status::ready;
  if (!answered) clock.close();
  ASSERT_TRUE(answered) << "the stop still waited with room in the queue";
  EXPECT_EQ(*result.get(), "done");
  const auto kinds = s.queued();
  ASSERT_EQ(kinds.size(), kRelayQueueCapacity) << "no room was left for Abort";
  EXPECT_EQ(kinds.back(), RelayCommand::Kind::Stop);
}

TEST(CloudLiveStop, ClosedWriterStillWaitsForTheReader) {
  log::testing::LogCapture logs("orlix_desktop::cloud_live");
  ManualSteadyClock clock;
  HandMadeSession s(clock);
  s.commands->close();
  s.sender->send(LiveReaderResult{.latest_partial = "partial only"});
  EXPECT_EQ(*s.run().get(), "partial only");
  EXPECT_EQ(logs.lines().size(), 1u);
  EXPECT_TRUE(logs.lines()[0].message.starts_with("Cloud-live writer closed before STOP"));
}

TEST(CloudLiveStop, ConsumedHandles) {
  ManualSteadyClock clock;
  CloudLiveTranscriptionStop empty(std::nullopt, "", clock);
  EXPECT_EQ(std::move(empty).stop_and_get_final().error().to_string(),
            "Audio error: Cloud live session already consumed");
  auto commands = std::make_shared<contracts::Channel<RelayCommand>>(kRelayQueueCapacity);
  CloudLiveTranscriptionStop no_result(ActiveCloudLiveSession(commands, std::nullopt, {}, {}, {}, {}), "", clock);
  EXPECT_EQ(std::move(no_result).stop_and_get_final().error().to_string(),
            "Audio error: Cloud live result already consumed");
}

}  // namespace
}  // namespace orlix::cloud_live
