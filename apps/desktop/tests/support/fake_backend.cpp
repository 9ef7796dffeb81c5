/*
 * Answers HTTP requests from per-route queues of scripted replies and runs a separate WebSocket
 * server for the live relay. Every HTTP route ends in next_reply, which runs the test's callbacks,
 * then takes the next scripted reply or falls back to the route's default. The relay is made when
 * first asked for and plays its script to each connection. Tests and server threads share the
 * scripts, callbacks and relay script under mu_, which is not held while a callback runs.
 */
#include "support/fake_backend.h"

#include <nlohmann/json.hpp>

#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/network_io_thread.h"

namespace orlix::testing {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

// The handlers capture this, so the fake must stay at one address. The token route passes no
// default reply, which is how next_reply knows to mint a token.
FakeBackend::FakeBackend(std::string bind_address) : server_(std::move(bind_address)) {
  server_.route("POST", "/api/cloud/token", [this](const RecordedHttpRequest&) {
    return next_reply({"POST", "/api/cloud/token"}, nullptr);
  });
  const TestHttpReply not_found{.status = 404, .body = "not found"};
  for (const char* path : {"/api/cloud/ask", "/api/v1/cloud/ask", "/api/cloud/extract", "/api/v1/cloud/extract",
                           "/api/cloud/format"}) {
    add_route("POST", path, not_found);
  }
  add_route("POST", "/api/cloud/transcribe",
            {.status = 200, .headers = {{"Content-Type", "text/event-stream"}},
             .body = transcript_stream(kDefaultTranscript)});
  add_route("DELETE", "/api/account",
            {.status = 200, .headers = {{"Content-Type", "application/json"}},
             .body = R"({"deleted":true,"local_data_retained":false})"});
  add_route("POST", "/api/auth/refresh", {.status = 401});
}

void FakeBackend::add_route(std::string method, std::string path, TestHttpReply default_reply) {
  // The handler outlives this call, so it keeps its own key and default reply, and the pointer it
  // passes on refers to that copy. method and path are not moved into route() because the key is
  // built from them in the same argument list, whose evaluation order is unspecified.
  server_.route(method, path, [this, key = std::make_pair(method, path), default_reply](const RecordedHttpRequest&) {
    return next_reply(key, &default_reply);
  });
}

TestHttpReply FakeBackend::next_reply(const std::pair<std::string, std::string>& key,
                                      const TestHttpReply* default_reply) {
  // The callbacks are taken out under the lock and run without it, since they may call script() or
  // other methods that lock mu_. The script is looked up afterwards, so a callback can still queue
  // the reply to the very request that triggered it.
  std::function<void()> hook;
  std::function<void()> hold;
  {
    std::lock_guard lock(mu_);
    if (auto found = hooks_.find(key); found != hooks_.end()) hook = found->second;
    if (auto found = holds_.find(key); found != holds_.end()) {
      // A hold is removed before it runs and so serves one request; a hook is copied and stays for
      // later ones.
      hold = std::move(found->second);
      holds_.erase(found);
    }
  }
  if (hook) hook();
  if (hold) hold();
  std::lock_guard lock(mu_);
  auto& script = scripts_[key];
  if (!script.empty()) {
    auto reply = std::move(script.front());
    script.pop_front();
    return reply;
  }
  if (default_reply != nullptr) return *default_reply;
  // A token route without a script mints a new token each time.
  ++tokens_minted_;
  // The counter rises before its use, so the first minted token is "op-token-1". Scripted token
  // replies do not advance it.
  return TestHttpReply{.status = 200,
                       .headers = {{"Content-Type", "application/json"}},
                       .body = R"({"token":"op-token-)" + std::to_string(tokens_minted_) +
                               R"(","expires_at":"2030-01-01T00:00:00Z"})"};
}

void FakeBackend::hold_next(std::string method, std::string path, std::function<void()> hold) {
  std::lock_guard lock(mu_);
  // One hold is kept per route: a second call before the next request replaces the first.
  holds_[{std::move(method), std::move(path)}] = std::move(hold);
}

void FakeBackend::on_request(std::string method, std::string path, std::function<void()> hook) {
  std::lock_guard lock(mu_);
  hooks_[{std::move(method), std::move(path)}] = std::move(hook);
}

std::string FakeBackend::base_url() const { return server_.url(""); }

void FakeBackend::script_token(std::vector<TestHttpReply> replies) { script("POST", "/api/cloud/token", std::move(replies)); }

void FakeBackend::script(std::string method, std::string path, std::vector<TestHttpReply> replies) {
  std::lock_guard lock(mu_);
  auto& queue = scripts_[{std::move(method), std::move(path)}];
  for (auto& reply : replies) queue.push_back(std::move(reply));
}

std::vector<RecordedHttpRequest> FakeBackend::requests(std::string_view path) const {
  std::vector<RecordedHttpRequest> out;
  for (auto& request : server_.requests()) {
    if (path.empty() || request.path == path) out.push_back(std::move(request));
  }
  return out;
}

// The WebSocket server, together with a connector that sends clients to it. Both hold references
// to the backend, so neither may be used after it is gone.
struct FakeBackend::Relay {
  explicit Relay(const FakeBackend& backend)
      : server([&backend](net::testing::WebSocketTestConnection& c) { backend_script(backend, c); }),
        connector(std::make_shared<Connector>(backend, *this)) {}

  static void backend_script(const FakeBackend& backend, net::testing::WebSocketTestConnection& connection) {
    FakeRelayScript script;
    {
      // The script is copied once per connection, so a later script_relay does not change a
      // session under way, and no lock is held while frames are exchanged.
      std::lock_guard lock(backend.mu_);
      script = backend.relay_script_;
    }
    bool audio_seen = false;
    while (auto message = connection.receive()) {
      if (message->kind == net::WebSocketMessageKind::Close) return;
      if (message->kind != net::WebSocketMessageKind::Text) continue;
      // Parsing without exceptions gives a discarded value for bad JSON. That is not an object, so
      // the type stays empty and the message is ignored.
      const auto parsed = nlohmann::json::parse(message->data, nullptr, false);
      const std::string type = parsed.is_object() ? parsed.value("type", "") : "";
      const std::vector<std::string>* replies = nullptr;
      // Later audio chunks match neither branch and get no answer, so the first-audio frames go
      // out once per connection.
      if (type == "audio_chunk" && !audio_seen) {
        audio_seen = true;
        replies = &script.after_first_audio;
      } else if (type == "stop") {
        replies = &script.after_stop;
      }
      if (replies == nullptr) continue;
      for (const auto& frame : *replies) {
        // A failed send ends the session, as nothing more can be delivered.
        if (!connection.send_text(frame)) return;
      }
      if (type == "stop" && script.close_after_stop) {
        connection.close(net::kCloseNormal);
        return;
      }
    }
  }

  class Connector final : public net::WebSocketConnector {
   public:
    Connector(const FakeBackend& backend, Relay& relay) : backend_(backend), relay_(relay) {}
    Result<std::unique_ptr<net::WebSocket>> connect(const net::WebSocketRequest& request,
                                                   std::stop_token stop) override {
      std::string expected = backend_.base_url();
      expected.replace(0, 4, "ws");  // "http" -> "ws"
      if (request.url != expected + "/api/cloud/transcribe/live") {
        return error::Error::network("no relay at " + request.url);
      }
      net::WebSocketRequest local = request;
      local.url = relay_.server.url("/api/cloud/transcribe/live");
      return beast.connect(local, stop);
    }

   private:
    const FakeBackend& backend_;
    Relay& relay_;
    // Declared before the connector that is built on it, so that it is also destroyed after it.
    net::NetworkIoThread io;
    net::BeastWebSocketConnector beast{io};
  };

  net::testing::WebSocketTestServer server;
  std::shared_ptr<Connector> connector;
};

// Defined here, where Relay is a complete type, because the unique_ptr to it must be able to
// delete it.
FakeBackend::~FakeBackend() = default;

// Creation under mu_ keeps two threads from making two relays. Callers must not hold mu_, which is
// not recursive.
FakeBackend::Relay& FakeBackend::relay() const {
  std::lock_guard lock(mu_);
  if (!relay_) relay_ = std::make_unique<Relay>(*this);
  return *relay_;
}

void FakeBackend::script_relay(FakeRelayScript script) {
  // Called before taking the lock, because relay() locks mu_ itself and would deadlock inside it.
  relay();
  std::lock_guard lock(mu_);
  relay_script_ = std::move(script);
}

void FakeBackend::refuse_next_relay(int http_status) { relay().server.refuse_next_handshake(http_status); }

net::testing::TestGate& FakeBackend::hold_next_relay() { return relay().server.hold_next_handshake(); }

std::string FakeBackend::relay_base_url() const {
  // Uses the loopback address and the relay's port, whatever address the fake was given to bind.
  return "http://127.0.0.1:" + std::to_string(relay().server.port());
}

std::shared_ptr<net::WebSocketConnector> FakeBackend::relay_connector() { return relay().connector; }

std::vector<net::WebSocketMessage> FakeBackend::relay_received() const { return relay().server.received(); }

std::vector<net::testing::RecordedHandshake> FakeBackend::relay_handshakes() const {
  return relay().server.handshakes();
}

void FakeBackend::wait_for_relay_received(std::size_t count) const { relay().server.wait_for_received(count); }

std::string FakeBackend::transcript_stream(std::string_view text) {
  // The text is inserted as it is, so it must already be valid inside a JSON string. The blank
  // line at the end completes the event.
  return "event: transcript\ndata: {\"is_final\":true,\"text\":\"" + std::string(text) +
         "\",\"language\":\"en\",\"confidence\":0.8,\"segments\":[]}\n\n";
}

net::testing::TestHttpReply FakeBackend::extraction_reply(std::string_view content_type,
                                                         std::string_view action_items) {
  // action_items must be valid JSON, as the parse throws otherwise; "[]" gives a reply without
  // items.
  const nlohmann::json body{{"title", "Cloud title"},    {"summary", "Cloud summary"},
                            {"content_type", content_type}, {"prompt_version", "cloud-v7"},
                            {"action_items", nlohmann::json::parse(action_items)}};
  return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()};
}

}  // namespace orlix::testing
