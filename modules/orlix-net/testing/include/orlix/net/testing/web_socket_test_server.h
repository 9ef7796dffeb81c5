// A real WebSocket server on 127.0.0.1 at a port of the system's choosing, for tests and for the service
// fakes built on it. Each accepted connection runs the server's script on a thread of its own, with blocking
// calls; the default script echoes every message back. The server records every message it receives and
// the handshake of every connection.
//   WebSocketTestServer server([](WebSocketTestConnection& c) {
//     auto start = c.receive();          // the client's first message
//     c.send_text(R"({"type":"ready"})");
//     c.close(4001, "done");
//   });
//   connector.connect({.url = server.url("/v2/live")});
//   server.refuse_next_handshake(401);   // the next connect fails with the server's HTTP status
//   TestGate& held = server.hold_next_handshake();  held.wait_reached();   // a connect accepted, not answered
// The destructor opens every gate made by make_gate(), drops the connections still open and joins the
// threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/net/http_message.h"
#include "orlix/net/testing/test_gate.h"
#include "orlix/net/web_socket.h"

namespace orlix::net::testing {

// One accepted connection as a script sees it. Calls block the script's thread.
class WebSocketTestConnection {
 public:
  virtual ~WebSocketTestConnection() = default;
  // The next message from the client. A Close message (with the client's code) when the client closes;
  // nullopt once the connection is gone.
  virtual std::optional<WebSocketMessage> receive() = 0;
  // False once the connection is gone.
  virtual bool send_text(std::string_view text) = 0;
  virtual bool send_binary(std::string_view bytes) = 0;
  // Sends a close frame and waits for the client's answer.
  virtual void close(int code, std::string_view reason = {}) = 0;
  // The handshake's request target (path and query) and headers.
  virtual const std::string& target() const = 0;
  virtual const HttpHeaders& request_headers() const = 0;
};

using WebSocketScript = std::function<void(WebSocketTestConnection& connection)>;

struct RecordedHandshake {
  std::string target;
  HttpHeaders headers;
};

class WebSocketTestServer {
 public:
  // Echoes each Text and Binary message back as it came, until the client closes.
  static void echo(WebSocketTestConnection& connection);

  explicit WebSocketTestServer(WebSocketScript script = &WebSocketTestServer::echo);
  ~WebSocketTestServer();
  WebSocketTestServer(const WebSocketTestServer&) = delete;
  WebSocketTestServer& operator=(const WebSocketTestServer&) = delete;

  int port() const;
  // "ws://127.0.0.1:<port>" followed by `path_and_query`.
  std::string url(std::string_view path_and_query) const;

  // Refuses the next handshake not yet refused: answers it with `http_status` instead of the upgrade (the
  // connection is still recorded among the handshakes), or, for 0, ends the connection without an answer.
  void refuse_next_handshake(int http_status);
  // Holds the next handshake not yet held: its upgrade request is read and recorded, and its answer (or
  // refusal) waits until the returned gate opens, at the latest in the destructor. The gate is reached once the
  // request is in, so the test knows the client waits for the answer.
  TestGate& hold_next_handshake();

  // A gate owned by the server, opened at the latest by its destructor.
  TestGate& make_gate();

  // Every message received from any client, in order of arrival, Close and Ping messages included.
  std::vector<WebSocketMessage> received() const;
  std::vector<RecordedHandshake> handshakes() const;
  // Blocks until `count` messages have been received in all.
  void wait_for_received(std::size_t count) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlix::net::testing
