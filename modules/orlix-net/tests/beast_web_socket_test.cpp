/*
 * Drives the WebSocket connector and its sockets against loopback servers: a scripted WebSocket
 * server, a plain HTTP server and a port that refuses connects. The tests cover message order,
 * close codes in both directions, declined and held handshakes, stop tokens and lost connections,
 * and compare error kinds or exact texts. The fixture owns the I/O thread and the connector that
 * runs on it. Where the server's progress matters, a gate or wait_for_received is used instead of
 * a sleep.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/network_io_thread.h"
#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/refusing_port.h"
#include "orlix/net/testing/web_socket_test_server.h"
#include "web_socket_session.h"

namespace orlix::net {
namespace {

using testing::WebSocketTestConnection;
using testing::WebSocketTestServer;

WebSocketMessage text(std::string data) { return {.kind = WebSocketMessageKind::Text, .data = std::move(data)}; }
WebSocketMessage binary(std::string data) { return {.kind = WebSocketMessageKind::Binary, .data = std::move(data)}; }
WebSocketMessage close_message(int code, std::string reason) {
  return {.kind = WebSocketMessageKind::Close, .data = std::move(reason), .close_code = code};
}

class BeastWebSocketTest : public ::testing::Test {
 protected:
  // A failed connect is reported as a test failure and gives null, so callers assert on the
  // pointer before using it. The text after << is evaluated only when the check fails, so error()
  // is not asked of a successful result.
  std::unique_ptr<WebSocket> connect(const std::string& url, HttpHeaders headers = {}) {
    auto ws = connector_.connect({.url = url, .headers = std::move(headers)});
    EXPECT_TRUE(ws) << ws.error().to_string();
    return ws ? std::move(*ws) : nullptr;
  }

  // Declared before connector_, which refers to it: members are destroyed in reverse order, so the
  // connector goes first.
  NetworkIoThread io_;
  BeastWebSocketConnector connector_{io_};
};

TEST_F(BeastWebSocketTest, EchoesTextAndBinaryInOrder) {
  WebSocketTestServer server;
  auto ws = connect(server.url("/v2/live?lang=en"), {{"X-Api-Key", "k3y"}});
  ASSERT_TRUE(ws);
  // Values that text handling would damage: 0x00 ends a C string, and 0x80 and 0xff are not valid
  // UTF-8 on their own.
  const std::vector<std::uint8_t> pcm = {0x00, 0x01, 0x7f, 0x80, 0xff};
  ASSERT_TRUE(ws->send_text(R"({"type":"start"})"));
  ASSERT_TRUE(ws->send_binary(pcm));
  // An empty message is still a message and has to come back as one.
  ASSERT_TRUE(ws->send_text(""));

  const std::vector<WebSocketMessage> expected = {text(R"({"type":"start"})"), binary(std::string(pcm.begin(), pcm.end())),
                                                  text("")};
  for (const auto& want : expected) {
    auto got = ws->receive();
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, want);
  }
  // No wait is needed: the server records a message before it echoes it, and all three echoes have
  // arrived.
  EXPECT_EQ(server.received(), expected);
  const auto handshakes = server.handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  EXPECT_EQ(handshakes[0].target, "/v2/live?lang=en");
  EXPECT_EQ(find_header(handshakes[0].headers, "X-Api-Key"), "k3y");
}

// Pings go out in order with the messages, and an empty close reason leaves the close frame without payload.
TEST_F(BeastWebSocketTest, PingsAndAnEmptyCloseReachTheServerInOrder) {
  WebSocketTestServer server;
  auto ws = connect(server.url("/"));
  ASSERT_TRUE(ws);
  ASSERT_TRUE(ws->send_text("a"));
  ASSERT_TRUE(ws->send_ping());
  ASSERT_TRUE(ws->send_text("b"));
  ASSERT_TRUE(ws->close(kCloseNoStatus));
  // Four records are due: "a", the ping, "b" and the close. The test reads no echoes, so this wait
  // is what tells it that the server has got that far.
  server.wait_for_received(4);
  const std::vector<WebSocketMessage> expected = {text("a"), {.kind = WebSocketMessageKind::Ping}, text("b"),
                                                  close_message(1005, "")};
  EXPECT_EQ(server.received(), expected);
  // Once the socket is closed from this side, a ping fails like any other send.
  EXPECT_FALSE(ws->send_ping());
}

TEST_F(BeastWebSocketTest, ManyConnectionsShareTheIoThread) {
  WebSocketTestServer server;
  std::vector<std::unique_ptr<WebSocket>> sockets;
  for (int i = 0; i < 4; ++i) sockets.push_back(connect(server.url("/")));
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    ASSERT_TRUE(sockets[i]);
    ASSERT_TRUE(sockets[i]->send_text("socket " + std::to_string(i)));
  }
  // Receiving starts only after all four sends, so the connections are open and in use together.
  // Each must get its own text: sockets[2] expects "socket 2", and a reply handed to the wrong
  // socket would show.
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    auto got = sockets[i]->receive();
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(got->data, "socket " + std::to_string(i));
  }
}

TEST_F(BeastWebSocketTest, TheServersCloseCodeIsSeen) {
  // Waits for one message before it answers, so the close cannot overtake the client's send. 4001
  // lies in the range 4000 to 4999, which RFC 6455 leaves to applications.
  WebSocketTestServer server([](WebSocketTestConnection& c) {
    c.receive();
    c.send_text("last words");
    c.close(4001, "session over");
  });
  auto ws = connect(server.url("/"));
  ASSERT_TRUE(ws);
  ASSERT_TRUE(ws->send_text("bye"));
  auto last = ws->receive();
  ASSERT_TRUE(last) << last.error().to_string();
  EXPECT_EQ(*last, text("last words"));
  auto closed = ws->receive();
  ASSERT_TRUE(closed) << closed.error().to_string();
  EXPECT_EQ(*closed, close_message(4001, "session over"));

  // The close message is handed out once. After it, receiving and sending fail with the same
  // error, while closing again succeeds, so callers may close without checking first.
  auto after = ws->receive();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().to_string(), "Network error: WebSocket is closed");
  auto send = ws->send_text("too late");
  ASSERT_FALSE(send);
  EXPECT_EQ(send.error().to_string(), "Network error: WebSocket is closed");
  EXPECT_TRUE(ws->close());
}

TEST_F(BeastWebSocketTest, OurCloseCodeReachesTheServer) {
  WebSocketTestServer server;
  auto ws = connect(server.url("/"));
  ASSERT_TRUE(ws);
  ASSERT_TRUE(ws->send_text("queued before the close"));
  auto closed = ws->close(4000, "finished");
  ASSERT_TRUE(closed) << closed.error().to_string();
  // Two records are due, the text and then the close: a message queued before the close must not
  // be lost to it.
  server.wait_for_received(2);
  EXPECT_EQ(server.received(), (std::vector{text("queued before the close"), close_message(4000, "finished")}));

  // The echo that may have arrived before the close is still handed out; then the socket is closed.
  auto next = ws->receive();
  if (next) {
    EXPECT_EQ(*next, text("queued before the close"));
    next = ws->receive();
  }
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().to_string(), "Network error: WebSocket is closed");
  EXPECT_FALSE(ws->send_text("after close"));
}

TEST_F(BeastWebSocketTest, ConnectRefusedIsANetworkError) {
  // Kept alive across the connect: as long as it holds the port, no other process can start
  // listening there.
  testing::RefusingPort closed;
  auto ws = connector_.connect({.url = "ws://127.0.0.1:" + std::to_string(closed.port()) + "/"});
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().kind(), error::ErrorKind::Network);
  EXPECT_FALSE(is_cancellation(ws.error()));
  EXPECT_EQ(ws.error().http_status(), std::nullopt) << "no server answered";
}

TEST_F(BeastWebSocketTest, AServerThatDeclinesTheUpgradeIsANetworkError) {
  // No route is registered, so the server answers the upgrade request with a plain 404, and that
  // status has to reach the caller in both the text and http_status().
  testing::HttpTestServer http;
  auto ws = connector_.connect({.url = "ws://127.0.0.1:" + std::to_string(http.port()) + "/live"});
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().to_string(),
            "Network error: WebSocket handshake with ws://127.0.0.1:" + std::to_string(http.port()) +
                "/live refused with HTTP status 404");
  EXPECT_EQ(ws.error().http_status(), 404);
}

// A relay that refuses one handshake, then another that it drops unanswered, then accepts: only the refusal
// carries the server's status.
TEST_F(BeastWebSocketTest, ARefusedHandshakeCarriesTheServersStatus) {
  WebSocketTestServer server;
  server.refuse_next_handshake(401);
  server.refuse_next_handshake(0);
  auto refused = connector_.connect({.url = server.url("/live")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "Network error: WebSocket handshake with " + server.url("/live") + " refused with HTTP status 401");
  EXPECT_EQ(refused.error().http_status(), 401);

  // This handshake takes the queued 0: the server reads the request and ends the connection
  // without a reply, so there is no status to report.
  auto dropped = connector_.connect({.url = server.url("/live")});
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().kind(), error::ErrorKind::Network);
  EXPECT_EQ(dropped.error().http_status(), std::nullopt);

  EXPECT_TRUE(connect(server.url("/live")));
  // All three count, because the server records a handshake before it refuses, drops or accepts
  // it.
  EXPECT_EQ(server.handshakes().size(), 3u);
}

// The plain server answers the TLS greeting with an HTTP error, which the TLS handshake cannot read.
TEST_F(BeastWebSocketTest, TlsToAPlainServerIsANetworkError) {
  testing::HttpTestServer http;
  auto ws = connector_.connect({.url = "wss://127.0.0.1:" + std::to_string(http.port()) + "/"});
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().kind(), error::ErrorKind::Network);
}

TEST_F(BeastWebSocketTest, AnInvalidAddressOrHeaderIsAValidationError) {
  // An https address is a valid URL but not a WebSocket one, so it is turned down by its scheme.
  auto ws = connector_.connect({.url = "https://127.0.0.1/"});
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().kind(), error::ErrorKind::Validation);

  // A header value with a line break would smuggle a second header into the opening handshake.
  testing::RefusingPort closed;
  // The port refuses connects, so a check made only after connecting would show up as a Network
  // error. The expected text leaves out the query, so key=k is not shown, and names the header
  // without its value.
  auto smuggled = connector_.connect({.url = "ws://127.0.0.1:" + std::to_string(closed.port()) + "/live?key=k",
                                      .headers = {{"X-Api-Key", "k\r\nX-Admin: 1"}}});
  ASSERT_FALSE(smuggled);
  EXPECT_EQ(smuggled.error().to_string(), "Validation error: Invalid header name or value for ws://127.0.0.1:" +
                                              std::to_string(closed.port()) + "/live: X-Api-Key");
}

// A server that accepts the connection but holds its answer to the opening handshake.
class HeldHandshakeTest : public BeastWebSocketTest {
 protected:
  // The handler blocks in the gate, so a client gets no answer until a test opens it. The 503
  // merely ends the exchange afterwards.
  HeldHandshakeTest() {
    http_.route("GET", "/live", [this](const testing::RecordedHttpRequest&) {
      gate_.wait();
      return testing::TestHttpReply{.status = 503};
    });
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(http_.port()) + "/live"; }
  // A connect through `connector` that the server holds, stopped by its token once the server has it.
  Result<std::unique_ptr<WebSocket>> connect_then_stop(WebSocketConnector& connector) {
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
      return connector.connect({.url = url(), .timeout = std::chrono::seconds(20)}, stop.get_token());
    });
    // The order matters. Waiting for the gate proves that the request is at the server, so the
    // stop hits a connect in progress. The gate opens only after the call has ended, so the
    // server's answer cannot be what ended it. The 20 s timeout keeps a stop that has no effect
    // from blocking get() for good.
    gate_.wait_reached();
    stop.request_stop();
    auto ws = call.get();
    gate_.open();
    return ws;
  }

  testing::HttpTestServer http_;
  // Made from http_, which therefore has to be declared first.
  testing::TestGate& gate_ = http_.make_gate();
};

TEST_F(HeldHandshakeTest, HandshakeTimeout) {
  auto ws = connector_.connect({.url = url(), .timeout = std::chrono::milliseconds(200)});
  // Opened before the assertions, since a failed ASSERT returns at once and would leave the
  // handler waiting.
  gate_.open();
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().kind(), error::ErrorKind::Timeout) << ws.error().to_string();
}

TEST_F(HeldHandshakeTest, StopTokenCancelsConnecting) {
  auto ws = connect_then_stop(connector_);
  ASSERT_FALSE(ws);
  EXPECT_TRUE(is_cancellation(ws.error())) << ws.error().to_string();
}

// The connector that a live-transcription manager keeps holds the thread its connects run on: with every other
// handle of the thread gone, a connect held by the server still ends by its stop token on that thread.
TEST_F(HeldHandshakeTest, AConnectorGivenItsThreadKeepsItForItsConnects) {
  auto io = std::make_shared<NetworkIoThread>();
  BeastWebSocketConnector owning(io);
  // From here on, the connector's own share is what can keep the thread alive.
  io.reset();
  auto ws = connect_then_stop(owning);
  ASSERT_FALSE(ws);
  EXPECT_TRUE(is_cancellation(ws.error())) << ws.error().to_string();
}

// A connect or close whose handler the stopped I/O context destroyed unrun answers that the connection is
// closed; its caller never meets a broken promise's exception.
TEST(StatusReply, AReplyDroppedUnansweredAnswersClosedAndAnAnswerStands) {
  // Dropping the last reference without an answer must itself settle the outcome, so that get()
  // neither blocks nor throws.
  auto dropped = std::make_shared<StatusReply>();
  auto closed = dropped->outcome();
  dropped.reset();
  const Status outcome = closed.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().to_string(), "Network error: WebSocket is closed");

  auto answered = std::make_shared<StatusReply>();
  auto fine = answered->outcome();
  answered->answer(ok());
  // The same drop after an answer must not replace it with the closed error.
  answered.reset();
  EXPECT_TRUE(fine.get());
}

TEST_F(BeastWebSocketTest, StopTokenCancelsABlockingReceiveAndLeavesTheSocketUsable) {
  WebSocketTestServer server;
  auto ws = connect(server.url("/"));
  ASSERT_TRUE(ws);
  std::stop_source stop;
  auto call = std::async(std::launch::async, [&] { return ws->receive(stop.get_token()); });
  // Nothing makes sure that receive is already waiting, so the stop may come before or during the
  // wait. Both have to end as a cancellation.
  stop.request_stop();
  auto cancelled = call.get();
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(is_cancellation(cancelled.error())) << cancelled.error().to_string();

  // The cancelled receive must not have closed the connection or swallowed a message: the next
  // echo arrives whole.
  ASSERT_TRUE(ws->send_text("still here"));
  auto echoed = ws->receive();
  ASSERT_TRUE(echoed) << echoed.error().to_string();
  EXPECT_EQ(*echoed, text("still here"));
}

TEST_F(BeastWebSocketTest, ALostConnectionEndsReceivingWithANetworkError) {
  // The client sends nothing, so the script is still blocked in receive when the server is
  // destroyed.
  auto server = std::make_unique<WebSocketTestServer>([](WebSocketTestConnection& c) { c.receive(); });
  auto ws = connect(server->url("/"));
  ASSERT_TRUE(ws);
  server.reset();  // drops the connection without a close frame
  auto got = ws->receive();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind(), error::ErrorKind::Network);
  EXPECT_FALSE(is_cancellation(got.error()));
  EXPECT_FALSE(ws->send_text("nobody listens"));
}

}  // namespace
}  // namespace orlix::net
