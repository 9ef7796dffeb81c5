// A WebSocket client connection (speech services, the sync service) and the connector that opens one.
//   auto ws = connector.connect({.url = "wss://api.example/v2/live", .headers = {{"X-Api-Key", key}}}, stop);
//   if (!ws) return ws.error();
//   (*ws)->send_text(R"({"type":"start"})");
//   (*ws)->send_binary(pcm_bytes);
//   while (auto m = (*ws)->receive(stop)) { if (m->kind == WebSocketMessageKind::Close) break; use(m->data); }
//   (*ws)->close(1000);
// Receiving is blocking: one thread at a time calls receive(), which hands out the messages in arrival order.
// Sending only queues and never waits for the network; any thread may send, and messages go out in the order
// they were queued. The connection reads continuously in the background, so pings are answered even while
// nobody is receiving.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/net/http_message.h"

namespace orlix::net {

// Ping is a control frame with an empty payload that send_ping() queues; receive() never returns one (the
// connection answers pings itself), but the test server records the pings it gets.
enum class WebSocketMessageKind { Text, Binary, Close, Ping };

struct WebSocketMessage {
  WebSocketMessageKind kind = WebSocketMessageKind::Text;
  std::string data;    // the text or the bytes; for Close, the peer's reason
  int close_code = 0;  // for Close: the code the peer sent, 1005 when it sent none
  friend bool operator==(const WebSocketMessage&, const WebSocketMessage&) = default;
};

// Close codes with a fixed meaning in the protocol.
inline constexpr int kCloseNormal = 1000;
inline constexpr int kCloseGoingAway = 1001;
// As a code to close(): a close frame without a payload (no code, no reason); the peer reads it as this code.
inline constexpr int kCloseNoStatus = 1005;

struct WebSocketRequest {
  std::string url;      // ws:// or wss://, e.g. "wss://host/path?query"
  HttpHeaders headers;  // added to the opening handshake; values are never logged
  std::chrono::milliseconds timeout{15'000};  // connecting with both handshakes, and closing
};

// An open connection. Destroying it while still open drops the connection without a close frame.
class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // Queues one message and returns at once. Fails with a network error when the connection is closed,
  // closing, or broke earlier (a failure found while writing is reported by the next call).
  virtual Status send_text(std::string_view text) = 0;
  virtual Status send_binary(std::span<const std::uint8_t> bytes) = 0;
  // Queues a ping frame with an empty payload, in order with the messages; fails as send_text() does.
  virtual Status send_ping() = 0;

  // Blocks until the next message, in arrival order. When the peer closes, returns one Close message with
  // its code. Once the connection has ended (closed by the peer or by close(), or broken) and the messages
  // that arrived before are handed out, fails every time: with "Network error: WebSocket is closed" after
  // a close, with the failure's network error after a break. When `stop` fires, returns cancelled_error()
  // promptly and leaves the connection as it was.
  virtual Result<WebSocketMessage> receive(std::stop_token stop = {}) = 0;

  // Sends the queued messages, then a close frame with `code` and `reason`, and waits for the peer's close
  // frame (at most the request's timeout). Succeeds at once when the connection is already closed.
  virtual Status close(int code = kCloseNormal, std::string_view reason = {}) = 0;
};

class WebSocketConnector {
 public:
  virtual ~WebSocketConnector() = default;

  // Connects and completes the opening handshake. Fails with a validation error for an address that is not
  // ws(s) or a header that check_header() refuses, a timeout error when `request.timeout` passes, cancelled_error() when `stop` fires, and a network
  // error otherwise (refused, TLS verification failure, handshake refused by the server: network_refused with
  // the server's HTTP status).
  virtual Result<std::unique_ptr<WebSocket>> connect(const WebSocketRequest& request,
                                                     std::stop_token stop = {}) = 0;
};

}  // namespace orlix::net
