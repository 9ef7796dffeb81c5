// A live session against the loopback stand-in of the service: creation with its retries, the WebSocket loop
// (audio and stop messages, finals, partials, errors, post-final texts, reconnections, sends across a
// reconnection), and the stop with its grace and its HTTP fallback. Every wait runs on the manual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/network_io_thread.h"
#include "orlix/net/testing/refusing_port.h"
#include "orlix/stt/gladia/gladia_engine.h"
#include "orlix/stt/testing/fake_gladia.h"

namespace orlix::stt {
namespace {

using namespace std::chrono_literals;
using net::WebSocketMessage;
using net::WebSocketMessageKind;
using net::testing::TestHttpReply;
using net::testing::WebSocketTestConnection;
using testing::FakeGladia;

constexpr std::string_view kStopRecording = R"({"type":"stop_recording"})";

std::string transcript(std::string_view text, bool is_final, double confidence = 0.9) {
  return fmt::format(R"({{"type":"transcript","data":{{"id":"u","is_final":{},"utterance":{{"text":"{}","confidence":{}}}}}}})",
                     is_final, text, confidence);
}

std::string post_final(std::string_view text) {
  return fmt::format(R"({{"type":"post_final_transcript","data":{{"transcription":{{"full_transcript":"{}"}}}}}})",
                     text);
}

// Reads until "stop_recording" or the client's close; true when "stop_recording" came.
bool read_until_stop(WebSocketTestConnection& c) {
  while (auto m = c.receive()) {
    if (m->kind == WebSocketMessageKind::Close) return false;
    if (m->data == kStopRecording) return true;
  }
  return false;
}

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

class GladiaLiveSessionTest : public ::testing::Test {
 protected:
  GladiaLiveSessionTest() { ::setenv("GLADIA_LIVE_STOP_GRACE_MS", "0", 1); }
  ~GladiaLiveSessionTest() override {
    shutdown_.request_stop();
    steady_.close();
    std::lock_guard lock(threads_mu_);
    for (auto& t : threads_) t.join();
    ::unsetenv("GLADIA_LIVE_STOP_GRACE_MS");
  }

  // `web_sockets` null: the engine's own connector.
  std::shared_ptr<GladiaEngine> engine(std::shared_ptr<net::WebSocketConnector> web_sockets = nullptr) {
    auto e = GladiaEngine::create(
        "live-key", {.language = "en"},
        {.base_url = gladia_.base_url(),
         .steady_clock = &steady_,
         .web_sockets = std::move(web_sockets),
         .live_tasks = {.spawn = [this](std::function<void()> loop) {
                          std::lock_guard lock(threads_mu_);
                          threads_.emplace_back(std::move(loop));
                        },
                        .shutdown = shutdown_.get_token()}});
    EXPECT_TRUE(e);
    return *e;
  }

  std::unique_ptr<GladiaLiveSession> start(std::optional<std::vector<std::string>> vocabulary = std::nullopt) {
    engine_ = engine();
    auto session = engine_->start_live_session_with_vocabulary(std::move(vocabulary));
    EXPECT_TRUE(session) << session.error().to_string();
    return session ? std::move(*session) : nullptr;
  }

  // The texts the live socket received, Close messages left out.
  std::vector<std::string> received_texts() {
    std::vector<std::string> out;
    for (const auto& m : gladia_.live_socket().received()) {
      if (m.kind == WebSocketMessageKind::Text) out.push_back(m.data);
    }
    return out;
  }

  std::vector<LiveTranscriptUpdate> drain(GladiaLiveSession& session) {
    std::vector<LiveTranscriptUpdate> out;
    while (auto u = session.try_recv_partial()) out.push_back(*u);
    return out;
  }

  FakeGladia gladia_;
  // For the tests that hold reconnections: the session's threads hold its sockets until the destructor joins
  // them, so the network thread those sockets post to must outlive that join.
  net::NetworkIoThread io_;
  time::testing::ManualSteadyClock steady_;
  std::stop_source shutdown_;
  std::mutex threads_mu_;
  std::vector<std::thread> threads_;
  std::shared_ptr<GladiaEngine> engine_;
};

// ---- creation ----

TEST_F(GladiaLiveSessionTest, CreationRetriesOnlyBusyAndServerErrors) {
  steady_.set_auto_advance(true);
  auto e = engine();
  const auto config = e->build_live_session_config(std::nullopt);
  struct Case {
    const char* name;
    std::vector<TestHttpReply> replies;
    std::chrono::milliseconds waited;
    std::size_t requests;
    std::string error;  // empty: success
  };
  const TestHttpReply busy{.status = 429, .headers = {{"Retry-After", "2"}}, .body = "slow down"};
  const TestHttpReply unavailable{.status = 503, .body = "down!"};
  const Case cases[] = {
      {"retry_after_is_honoured", {busy, FakeGladia::live_created_reply("s", "ws://x")}, 2000ms, 2, ""},
      {"four_unavailable", {unavailable}, 2800ms, 4,
       "Network error: Live session creation failed (503 Service Unavailable; 5 response bytes)"},
      {"bad_request_at_once", {FakeGladia::json_reply(R"({"message":"bad"})", 400)}, 0ms, 1,
       "Network error: Live session creation failed (400 Bad Request; 17 response bytes)"},
      {"reply_without_url", {FakeGladia::json_reply(R"({"id":"s"})")}, 0ms, 1,
       "Network error: Invalid live session response: missing field `url` at line 1 column 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gladia_.script_live(c.replies);
    const auto before_requests = gladia_.requests_to(FakeGladia::kLivePath).size();
    const auto before = steady_.now();
    auto reply = e->create_live_session_with_retry(config);
    EXPECT_EQ(steady_.now() - before, c.waited);
    EXPECT_EQ(gladia_.requests_to(FakeGladia::kLivePath).size() - before_requests, c.requests);
    if (c.error.empty()) {
      ASSERT_TRUE(reply) << reply.error().to_string();
      EXPECT_EQ(reply->id, "s");
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().to_string(), c.error);
    }
  }
}

TEST_F(GladiaLiveSessionTest, StartPostsTheConfigWithTheKeyAndOpensTheSocket) {
  auto session = start(std::vector<std::string>{"Orlix"});
  ASSERT_TRUE(session);
  EXPECT_EQ(session->session_id(), FakeGladia::kLiveSessionId);
  const auto requests = gladia_.requests_to(FakeGladia::kLivePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(net::find_header(requests[0].headers, "x-gladia-key"), "live-key");
  EXPECT_EQ(requests[0].body, json::to_text(engine_->build_live_session_config(std::vector<std::string>{"Orlix"})));
  ASSERT_TRUE(eventually([&] { return gladia_.live_socket().handshakes().size() == 1; }));
  EXPECT_EQ(gladia_.live_socket().handshakes()[0].target, "/v2/live/socket?token=live-token");
}

TEST_F(GladiaLiveSessionTest, AFailedSocketFailsTheStart) {
  net::testing::RefusingPort closed;
  gladia_.script_live({FakeGladia::live_created_reply("s", "ws://127.0.0.1:" + std::to_string(closed.port()) + "/")});
  auto e = engine();
  auto session = e->start_live_session_with_vocabulary(std::nullopt);
  ASSERT_FALSE(session);
  EXPECT_TRUE(session.error().to_string().starts_with("Network error: WebSocket connection failed: "))
      << session.error().to_string();
  std::lock_guard lock(threads_mu_);
  EXPECT_TRUE(threads_.empty());
}

// ---- the loop and the stop ----

TEST_F(GladiaLiveSessionTest, AudioAndStopMessagesAreExact) {
  auto session = start();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->send_audio({1, -1}));
  ASSERT_TRUE(session->send_audio({256}));
  auto text = session->stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "Hello from the live session.");
  EXPECT_EQ(received_texts(), (std::vector<std::string>{R"({"type":"audio_chunk","data":{"chunk":"AQD//w=="}})",
                                                       R"({"type":"audio_chunk","data":{"chunk":"AAE="}})",
                                                       std::string(kStopRecording)}));
}

TEST_F(GladiaLiveSessionTest, ReaderGathersFinalsPartialsAndPostFinal) {
  struct Case {
    const char* name;
    std::vector<std::string> before_stop;  // sent when the connection opens
    std::vector<std::string> after_stop;   // sent once "stop_recording" arrived, then the socket closes
    std::string final_text;
    std::vector<LiveTranscriptUpdate> updates;
  };
  const Case cases[] = {
      {"post_final_longer_than_finals",
       {transcript("hel", false, 0.5), transcript("hello", true), transcript("world", true),
        R"({"type":"transcript","error":"boom","data":{"is_final":true,"utterance":{"text":"IGNORED"}}})"},
       {post_final("hello world, again")},
       "hello world, again",
       {{"hel", 0.5F, false}, {"hello", 0.9F, true}, {"world", 0.9F, true}}},
      {"post_final_shorter_keeps_finals",
       {transcript("hello", true), transcript("world", true)},
       {post_final("hello")},
       "hello world",
       {{"hello", 0.9F, true}, {"world", 0.9F, true}}},
      {"finals_joined_when_closed_without_post_final",
       {transcript("a", true), R"({"type":"audio_chunk","acknowledged":true})", transcript("b", true)},
       {},
       "a b",
       {{"a", 0.9F, true}, {"b", 0.9F, true}}},
      {"latest_partial_without_finals",
       {transcript("one", false), transcript("one two", false), transcript("", false)},
       {},
       "one two",
       {{"one", 0.9F, false}, {"one two", 0.9F, false}, {"", 0.9F, false}}},
      {"empty_final_adds_one_space_and_is_trimmed",
       {transcript("a", true), transcript("", true)},
       {},
       "a",
       {{"a", 0.9F, true}, {"", 0.9F, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gladia_.set_live_socket_script([&c](WebSocketTestConnection& conn) {
      for (const auto& m : c.before_stop) conn.send_text(m);
      if (!read_until_stop(conn)) return;
      for (const auto& m : c.after_stop) conn.send_text(m);
      conn.close(net::kCloseNormal);
    });
    auto session = start();
    ASSERT_TRUE(session);
    auto text = session->stop_and_get_final();
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(*text, c.final_text);
    EXPECT_EQ(drain(*session), c.updates);
  }
}

TEST_F(GladiaLiveSessionTest, GraceComesBeforeStopRecording) {
  ::setenv("GLADIA_LIVE_STOP_GRACE_MS", " 450 ", 1);
  auto session = start();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->send_audio({7}));
  ASSERT_TRUE(eventually([&] { return received_texts().size() == 1; }));
  const auto before = steady_.now();
  auto stopped = std::async(std::launch::async, [&] { return session->stop_and_get_final(); });
  steady_.wait_for_sleepers(1);
  EXPECT_EQ(received_texts().size(), 1u);
  steady_.advance(450ms);
  auto text = stopped.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(steady_.now() - before, 450ms);
  EXPECT_EQ(received_texts().back(), kStopRecording);
}

TEST_F(GladiaLiveSessionTest, ASecondStopIsRefused) {
  auto session = start();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->stop_and_get_final());
  auto again = session->stop_and_get_final();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "Transcription error: Session already stopped");
}

TEST_F(GladiaLiveSessionTest, AServerSilentAfterStopNoLongerHangsTheStop) {
  auto& held = gladia_.live_socket().make_gate();
  gladia_.set_live_socket_script([&held](WebSocketTestConnection& conn) {
    conn.send_text(transcript("kept partial", false));
    if (read_until_stop(conn)) held.wait();
  });
  log::testing::LogCapture logs("orlix_stt");
  auto session = start();
  ASSERT_TRUE(session);
  // The partial must have reached the session before the stop: a reader ended before reading it has nothing
  // to keep.
  ASSERT_TRUE(eventually([&] {
    const auto update = session->try_recv_partial();
    return update && update->text == "kept partial";
  }));
  auto stopped = std::async(std::launch::async, [&] { return session->stop_and_get_final(); });
  ASSERT_TRUE(eventually([&] { return !received_texts().empty() && received_texts().back() == kStopRecording; }));
  steady_.wait_for_sleepers(2);  // the sender's wait for the reader, and the stop's own bound on it
  steady_.advance(10s);
  auto text = stopped.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "kept partial");
  EXPECT_EQ(logs.count_containing("No post-final message or close within 10s of stop_recording; finishing"), 1u);
}

TEST_F(GladiaLiveSessionTest, AnEmptyResultGoesToTheHttpFallback) {
  struct Case {
    const char* name;
    std::vector<TestHttpReply> replies;
    std::string outcome;  // "ok:" text or the error's display text
    std::size_t requests;
  };
  const Case cases[] = {
      {"text_whatever_the_status", {FakeGladia::json_reply(R"({"status":"failed","transcription":{"text":" ok "}})")},
       "ok:ok", 1},
      {"failed_in_any_case", {FakeGladia::json_reply(R"({"status":"Failed"})")},
       "Transcription error: Live final fallback reported failure: unknown live error", 1},
      {"error_with_reason", {FakeGladia::json_reply(R"({"status":"ERROR","error":"quota"})")},
       "Transcription error: Live final fallback reported failure: quota", 1},
      {"not_found_at_once", {FakeGladia::json_reply("{}", 404)},
       "Network error: Live final fallback failed (404 Not Found; 2 response bytes)", 1},
      {"still_running_until_six_seconds", {FakeGladia::json_reply(R"({"status":"processing"})")},
       "Operation timed out: Live final fallback timed out after 6s", 25},
      {"polled_until_done",
       {FakeGladia::json_reply(R"({"status":"queued"})"),
        FakeGladia::json_reply(R"({"status":"done","result":{"transcription":{"utterances":[{"text":"x"}]}}})")},
       "ok:x", 2},
      {"not_json", {FakeGladia::json_reply("nope")}, "", 1},
  };
  // The fallback polls on this thread and measures its budget on the clock; the session's sender waits for its
  // reader meanwhile, and a jump to that wait's deadline would spend the budget before a second poll.
  steady_.set_auto_advance_on_this_thread();
  gladia_.set_live_socket_script([](WebSocketTestConnection& conn) {
    conn.send_text(transcript("   ", true));
    if (read_until_stop(conn)) conn.close(net::kCloseNormal);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gladia_.script_live_result(c.replies);
    const auto before = gladia_.requests_to(FakeGladia::kLiveResultPath).size();
    auto session = start();
    ASSERT_TRUE(session);
    auto text = session->stop_and_get_final();
    const std::string outcome = text ? "ok:" + *text : text.error().to_string();
    if (c.outcome.empty()) {
      EXPECT_TRUE(outcome.starts_with("Network error: Live final fallback parse failed: ")) << outcome;
      EXPECT_TRUE(outcome.ends_with(" (4 response bytes)")) << outcome;
    } else {
      EXPECT_EQ(outcome, c.outcome);
    }
    const auto requests = gladia_.requests_to(FakeGladia::kLiveResultPath);
    EXPECT_EQ(requests.size() - before, c.requests);
    EXPECT_EQ(net::find_header(requests.back().headers, "x-gladia-key"), "live-key");
  }
}

TEST_F(GladiaLiveSessionTest, TheFallbackEncodesTheSessionId) {
  gladia_.script_live({FakeGladia::live_created_reply("x?y#z", gladia_.live_socket_url())});
  gladia_.server().reply("GET", "/v2/live/x?y#z", FakeGladia::json_reply(R"({"transcription":{"text":"encoded"}})"));
  gladia_.set_live_socket_script([](WebSocketTestConnection& conn) {
    if (read_until_stop(conn)) conn.close(net::kCloseNormal);
  });
  steady_.set_auto_advance(true);
  auto session = start();
  ASSERT_TRUE(session);
  auto text = session->stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "encoded");
}

// ---- reconnections ----

// The instants at which the live socket accepted connections, on the test's clock.
struct Openings {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<time::SteadyClock::time_point> at;

  void add(time::SteadyClock::time_point t) {
    std::lock_guard lock(mu);
    at.push_back(t);
    cv.notify_all();
  }
  void wait_for(std::size_t n) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return at.size() >= n; });
  }
};

TEST_F(GladiaLiveSessionTest, ThreeDropsReconnectAndTheFourthExhaustsTheBudget) {
  Openings openings;
  gladia_.set_live_socket_script([&](WebSocketTestConnection& conn) {
    openings.add(steady_.now());
    conn.send_text(transcript("part " + std::to_string(openings.at.size()), false));
    conn.close(net::kCloseGoingAway);
  });
  log::testing::LogCapture logs("orlix_stt");
  const auto started = steady_.now();
  auto session = start();
  ASSERT_TRUE(session);
  std::size_t drops = 0;
  for (const auto delay : {250ms, 500ms, 1000ms}) {
    ++drops;
    ASSERT_TRUE(eventually([&] {
      return logs.count_containing("Live WebSocket disconnected; reconnecting to the existing session") == drops;
    }));
    steady_.wait_for_sleepers(1);
    const std::size_t opened = openings.at.size();
    steady_.advance(delay);
    openings.wait_for(opened + 1);
  }
  ASSERT_TRUE(eventually([&] {
    return logs.count_containing("Live WebSocket reconnect budget exhausted; finalization will use HTTP fallback") == 1;
  }));
  ASSERT_EQ(openings.at.size(), 4u);
  EXPECT_EQ(openings.at[1] - started, 250ms);
  EXPECT_EQ(openings.at[2] - started, 750ms);
  EXPECT_EQ(openings.at[3] - started, 1750ms);
  auto text = session->stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "part 4");  // the latest partial: the reader ended before the stop
}

TEST_F(GladiaLiveSessionTest, ASendThatFailsDuringAReconnectionGoesThroughAfterTheSwap) {
  Openings openings;
  gladia_.set_live_socket_script([&](WebSocketTestConnection& conn) {
    openings.add(steady_.now());
    if (openings.at.size() == 1) {
      conn.receive();  // the first block
      conn.close(net::kCloseGoingAway);
      return;
    }
    FakeGladia::answer_stop_with_post_final(conn);
  });
  log::testing::LogCapture logs("orlix_stt");
  auto session = start();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->send_audio({1}));
  // The reader has seen the close and waits 250 ms before reconnecting (another task asleep on the clock
  // must not pass for it, or the second block would still go out on the old socket).
  ASSERT_TRUE(eventually([&] {
    return logs.count_containing("Live WebSocket disconnected; reconnecting to the existing session") == 1;
  }));
  steady_.wait_for_sleepers(1);
  ASSERT_TRUE(session->send_audio({2}));
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket send deferred while connection recovers") >= 1; }));
  const std::string second_block = R"({"type":"audio_chunk","data":{"chunk":"AgA="}})";
  const auto has_second_block = [&] {
    const auto texts = received_texts();
    return std::find(texts.begin(), texts.end(), second_block) != texts.end();
  };
  steady_.wait_for_sleepers(2);  // the reader before reconnecting, the sender before its next attempt
  steady_.advance(250ms);
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket reconnected") == 1; }));
  // The attempt may have come before the swap: then the next one, 250 ms later, goes through.
  for (std::size_t deferred = 1; !has_second_block(); steady_.advance(250ms)) {
    ASSERT_TRUE(eventually([&] { return has_second_block() || logs.count_containing("send deferred") > deferred; }));
    if (has_second_block()) break;
    deferred = logs.count_containing("send deferred");
    ASSERT_LT(deferred, 12u);
    steady_.wait_for_sleepers(1);
  }
  EXPECT_EQ(openings.at.size(), 2u);
  EXPECT_EQ(logs.count_containing("Live WebSocket send failed after bounded retries"), 0u);
  auto text = session->stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "Hello from the live session.");
}

// Passes the first connection (the start) through and holds every later one (a reconnection) until released or
// until the caller gives up on it.
class HeldReconnections final : public net::WebSocketConnector {
 public:
  explicit HeldReconnections(std::shared_ptr<net::WebSocketConnector> inner) : inner_(std::move(inner)) {}

  Result<std::unique_ptr<net::WebSocket>> connect(const net::WebSocketRequest& request,
                                                  std::stop_token stop) override {
    {
      std::unique_lock lock(mu_);
      if (++calls_ > 1) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return released_; });
        held_ = false;
        if (!released_) return net::cancelled_error();
      }
    }
    return inner_->connect(request, stop);
  }
  void wait_until_held() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return held_; });
  }
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::shared_ptr<net::WebSocketConnector> inner_;
  std::mutex mu_;
  std::condition_variable_any changed_;
  int calls_ = 0;
  bool held_ = false;
  bool released_ = false;
};

// The connection drops; "stop_recording" fails on every attempt while the reconnection is held; the
// reconnection then reaches a service that stays silent. The stop still ends, with what had arrived.
TEST_F(GladiaLiveSessionTest, AStopThatCouldNotBeSentEndsWithTheTextReceived) {
  auto& silent = gladia_.live_socket().make_gate();
  std::atomic<int> connections{0};
  gladia_.set_live_socket_script([&](WebSocketTestConnection& conn) {
    if (++connections == 1) {
      conn.send_text(transcript("kept partial", false));
      conn.close(net::kCloseGoingAway);
      return;
    }
    silent.wait();
  });
  auto held = std::make_shared<HeldReconnections>(std::make_shared<net::BeastWebSocketConnector>(io_));
  engine_ = engine(held);
  ASSERT_TRUE(engine_);
  log::testing::LogCapture logs("orlix_stt");
  auto session = engine_->start_live_session_with_vocabulary(std::nullopt);
  ASSERT_TRUE(session) << session.error().to_string();
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket disconnected") == 1; }));
  steady_.wait_for_sleepers(1);
  steady_.advance(250ms);
  held->wait_until_held();

  steady_.set_auto_advance(true);  // the sender's retries pass at once
  auto stopped = std::async(std::launch::async, [&] { return (*session)->stop_and_get_final(); });
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket send failed after bounded retries") == 1; }));
  held->release();
  ASSERT_TRUE(eventually([&] { return stopped.wait_for(0s) == std::future_status::ready; }))
      << "the stop waits on a reader that reads a silent service";
  auto text = stopped.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "kept partial");
  silent.open();
}

// The connection drops and its reconnection hangs for good: the stop does not wait for it. "stop_recording"
// cannot go out on the dropped socket, so once its send retries are spent the reader is ended, the hanging
// reconnection with it, and the stop returns what had arrived, all on the injected clock and well within the
// stop's own limit (26.5 s). The reconnection is never let through.
TEST_F(GladiaLiveSessionTest, AStopDuringAReconnectionThatNeverCompletesStillEnds) {
  auto& silent = gladia_.live_socket().make_gate();
  std::atomic<int> connections{0};
  gladia_.set_live_socket_script([&](WebSocketTestConnection& conn) {
    if (++connections == 1) {
      conn.send_text(transcript("kept partial", false));
      conn.close(net::kCloseGoingAway);
      return;
    }
    silent.wait();
  });
  auto held = std::make_shared<HeldReconnections>(std::make_shared<net::BeastWebSocketConnector>(io_));
  engine_ = engine(held);
  ASSERT_TRUE(engine_);
  log::testing::LogCapture logs("orlix_stt");
  auto session = engine_->start_live_session_with_vocabulary(std::nullopt);
  ASSERT_TRUE(session) << session.error().to_string();
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket disconnected") == 1; }));
  steady_.wait_for_sleepers(1);
  steady_.advance(250ms);
  held->wait_until_held();

  const auto stopped_at = steady_.now();
  auto stopped = std::async(std::launch::async, [&] { return (*session)->stop_and_get_final(); });
  // Eleven pauses between the twelve sends of "stop_recording": each once its send has failed and the sender
  // sleeps beside the stop's own wait.
  for (int attempt = 1; attempt <= 11; ++attempt) {
    const std::string deferred = "frame_kind=stop_recording attempt=" + std::to_string(attempt) + " max_attempts";
    ASSERT_TRUE(eventually([&] { return logs.count_containing(deferred) == 1; })) << attempt;
    steady_.wait_for_sleepers(2);
    steady_.advance(250ms);
  }
  ASSERT_TRUE(eventually([&] { return stopped.wait_for(0s) == std::future_status::ready; }))
      << "the stop waits on a reconnection that never completes";
  auto text = stopped.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "kept partial");
  EXPECT_EQ(steady_.now() - stopped_at, 2750ms);
  EXPECT_EQ(logs.count_containing("stop_recording could not be sent; finishing with the text received so far"), 1u);
  EXPECT_EQ(logs.count_containing("Live WebSocket reconnected"), 0u);
  EXPECT_EQ(connections.load(), 1);
  silent.open();
}

// The sender ends early (an audio block that could not be sent while the reconnection was held), so no
// "stop_recording" ever goes out, and the reconnection then reaches a silent service: the stop ends the reader
// once its limit has passed and returns what had arrived.
TEST_F(GladiaLiveSessionTest, TheStopEndsAReaderThatWouldReadOnForEver) {
  auto& silent = gladia_.live_socket().make_gate();
  std::atomic<int> connections{0};
  gladia_.set_live_socket_script([&](WebSocketTestConnection& conn) {
    if (++connections == 1) {
      conn.send_text(transcript("kept partial", false));
      conn.close(net::kCloseGoingAway);
      return;
    }
    silent.wait();
  });
  auto held = std::make_shared<HeldReconnections>(std::make_shared<net::BeastWebSocketConnector>(io_));
  engine_ = engine(held);
  ASSERT_TRUE(engine_);
  log::testing::LogCapture logs("orlix_stt");
  auto session = engine_->start_live_session_with_vocabulary(std::nullopt);
  ASSERT_TRUE(session) << session.error().to_string();
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket disconnected") == 1; }));
  steady_.wait_for_sleepers(1);
  steady_.advance(250ms);
  held->wait_until_held();

  steady_.set_auto_advance(true);  // the sender's retries pass at once
  ASSERT_TRUE((*session)->send_audio({1}));
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Failed to send audio chunk #1") == 1; }));
  steady_.set_auto_advance(false);
  held->release();
  ASSERT_TRUE(eventually([&] { return logs.count_containing("Live WebSocket reconnected") == 1; }));

  const auto stopped_at = steady_.now();
  auto stopped = std::async(std::launch::async, [&] { return (*session)->stop_and_get_final(); });
  steady_.wait_for_sleepers(1);
  steady_.advance(26499ms);
  EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "ended before its limit";
  steady_.advance(1ms);
  ASSERT_TRUE(eventually([&] { return stopped.wait_for(0s) == std::future_status::ready; }))
      << "the stop waits on a reader that reads a silent service";
  auto text = stopped.get();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, "kept partial");
  EXPECT_EQ(steady_.now() - stopped_at, 26500ms);
  EXPECT_EQ(logs.count_containing("The live reader did not finish within 26500ms of the stop; ending it"), 1u);
  silent.open();
}

}  // namespace
}  // namespace orlix::stt
