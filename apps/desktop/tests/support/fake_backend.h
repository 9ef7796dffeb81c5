// The application backend as the tests see it: a loopback HTTP server that answers the backend's routes with
// scripted statuses and bodies and records every request. One shared fake for every test of the backend client
// and of the commands that call it; each route is added once here.
//   FakeBackend backend;                                            // 127.0.0.1; FakeBackend("127.0.0.2") too
//   backend.script_token({{.status = 401, .body = "expired"}});     // the next token request gets 401
//   backend.script("POST", "/api/cloud/ask", {{.status = 503}, ask_reply});
//   backend.on_request("POST", "/api/cloud/ask", [&] { add_a_note(); });   // while the backend "works"
//   CloudClient client(backend.base_url(), 30s, http);
//   backend.requests("/api/cloud/token")[0].headers ...
//   backend.hold_next("POST", "/api/cloud/extract", [&] { privacy->fetch_add(1); });   // mid-request
// Unscripted token requests get 200 with {"token":"op-token-N","expires_at":...}, N counting from 1, so that
// each minted token differs. Unscripted requests of the other routes get their default reply:
//   POST /api/cloud/ask, /api/v1/cloud/ask: 404 "not found" (a backend without Ask until one is scripted);
//   POST /api/cloud/extract, /api/v1/cloud/extract, /api/cloud/format: 404;
//   POST /api/cloud/transcribe: 200 with an event stream whose final transcript is "hello from the cloud";
//   DELETE /api/account: 200 {"deleted":true,"local_data_retained":false};
//   POST /api/auth/refresh: 401.
// The live relay "/api/cloud/transcribe/live" is a WebSocket server of its own: relay_connector() stands for
// the backend's address and connects there. Each relay connection records what it receives; after the first
// "audio_chunk" it sends the script's `after_first_audio` frames and after "stop" its `after_stop` frames
// (by default one "final" message of kDefaultRelayTranscript) and closes the connection unless told not to.
//   backend.script_relay({.after_first_audio = {R"({"type":"partial","text":"hel"})"}});
//   backend.refuse_next_relay(401);                                  // the next handshake gets HTTP 401
//   CloudLiveTranscriptionManager manager({.cloud = client, .connector = backend.relay_connector(), ...});
//   backend.relay_received() ...
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/web_socket_test_server.h"
#include "orlix/net/web_socket.h"

namespace orlix::testing {

struct FakeRelayScript {
  std::vector<std::string> after_first_audio;
  std::vector<std::string> after_stop = {R"({"type":"final","text":"hello from the relay"})"};
  bool close_after_stop = true;  // as the backend ends a session it has answered
};

class FakeBackend {
 public:
  static constexpr std::string_view kDefaultRelayTranscript = "hello from the relay";

  static constexpr std::string_view kDefaultOperationToken = "op-token-1";
  static constexpr std::string_view kDefaultTranscript = "hello from the cloud";

  explicit FakeBackend(std::string bind_address = "127.0.0.1");
  ~FakeBackend();

  // "http://<address>:<port>", without a trailing slash.
  std::string base_url() const;

  // Replies for the next POST /api/cloud/token requests, in order; later ones get the default reply.
  void script_token(std::vector<net::testing::TestHttpReply> replies);
  // Replies for the next requests of `method` `path`, in order; later ones get the route's default.
  void script(std::string method, std::string path, std::vector<net::testing::TestHttpReply> replies);

  // Runs `hold` once, when the next request of `method` `path` arrives and before it is answered: the test
  // changes the world (a privacy change, a cancel, a sign-out) while the request is in flight.
  void hold_next(std::string method, std::string path, std::function<void()> hold);
  // Runs `hook` on the server's thread each time a request of `method` `path` arrives, before its reply is
  // chosen (and before a hold): the backend is busy there, and the test may change the world meanwhile.
  void on_request(std::string method, std::string path, std::function<void()> hook);

  // The requests received for `path` (all of them when empty), in order of arrival.
  std::vector<net::testing::RecordedHttpRequest> requests(std::string_view path = "") const;

  // An event-stream body with one final transcript event of `text`.
  static std::string transcript_stream(std::string_view text);
  // A 200 reply of the extraction route classing the text as `content_type` ("task", "idea", ...) and holding
  // `action_items`, a JSON array text of {"text", "priority", "due_date"?, "assignee"?} objects.
  static net::testing::TestHttpReply extraction_reply(std::string_view content_type, std::string_view action_items);

  net::testing::HttpTestServer& server() { return server_; }

  // The script of the relay connections opened from now on.
  void script_relay(FakeRelayScript script);
  // Declines the next relay handshake not yet declined with `http_status` (401: the operation token was
  // refused), or for 0 drops it unanswered; later connections open as scripted.
  void refuse_next_relay(int http_status);
  // Holds the next relay handshake: the connection is accepted and its upgrade request read, and the answer
  // waits until the returned gate opens (at the latest when the backend goes).
  net::testing::TestGate& hold_next_relay();
  // The relay's own address in the form of base_url(): a backend client based there reaches the relay through
  // any connector, a state's own included; its other requests must be routed to base_url().
  std::string relay_base_url() const;
  // Connects requests for "/api/cloud/transcribe/live" below this backend (ws:// form of base_url()) to the
  // relay; any other address fails with a network error. Shared, so that a manager may keep it.
  std::shared_ptr<net::WebSocketConnector> relay_connector();
  // Every relay frame received, in order (Close and Ping included), and every relay handshake.
  std::vector<net::WebSocketMessage> relay_received() const;
  std::vector<net::testing::RecordedHandshake> relay_handshakes() const;
  // Blocks until `count` relay frames have been received in all.
  void wait_for_relay_received(std::size_t count) const;

 private:
  struct Relay;
  Relay& relay() const;

  void add_route(std::string method, std::string path, net::testing::TestHttpReply default_reply);

  mutable std::mutex mu_;
  // The next reply of a route, after running its hold if one waits (outside mu_).
  net::testing::TestHttpReply next_reply(const std::pair<std::string, std::string>& key,
                                         const net::testing::TestHttpReply* default_reply);

  std::map<std::pair<std::string, std::string>, std::deque<net::testing::TestHttpReply>> scripts_;
  std::map<std::pair<std::string, std::string>, std::function<void()>> holds_;
  std::map<std::pair<std::string, std::string>, std::function<void()>> hooks_;
  int tokens_minted_ = 0;
  FakeRelayScript relay_script_;  // guarded by mu_
  // After the script, so that it goes first: its connections' threads read the script until they are joined.
  mutable std::unique_ptr<Relay> relay_;  // made on first use, under mu_
  // Last, so that it is destroyed first: a request still arriving while the fake goes away (one a client gave up
  // on) must not reach routes whose scripts are already gone.
  net::testing::HttpTestServer server_;
};

}  // namespace orlix::testing
