/*
 * Gives callers blocking WebSocket calls by posting work to a shared WebSocketSession.
 * open_web_socket() connects first and wraps the session only on success. After that, sends are
 * posted without waiting, receive() pops from the session's inbox, and close() waits for its
 * reply.
 */
#include "session_web_socket.h"

#include <atomic>
#include <string>

#include "orlix/net/cancellation.h"

namespace orlix::net {
namespace {

class SessionWebSocket final : public WebSocket {
 public:
  explicit SessionWebSocket(std::shared_ptr<WebSocketSession> session) : session_(std::move(session)) {}
  ~SessionWebSocket() override { session_->post_abort(); }

  Status send_text(std::string_view text) override {
    return send({.kind = WebSocketMessageKind::Text, .data = std::string(text)});
  }
  Status send_binary(std::span<const std::uint8_t> bytes) override {
    return send({.kind = WebSocketMessageKind::Binary, .data = std::string(bytes.begin(), bytes.end())});
  }
  Status send_ping() override { return send({.kind = WebSocketMessageKind::Ping}); }
  Result<WebSocketMessage> receive(std::stop_token stop) override { return session_->inbox().pop(std::move(stop)); }

  Status close(int code, std::string_view reason) override {
    // The exchange lets only the first close() post; later calls return ok at once, without
    // waiting for that one.
    if (closing_.exchange(true)) return ok();
    auto closed = std::make_shared<StatusReply>();
    auto outcome = closed->outcome();
    session_->post_close(code, std::string(reason), std::move(closed));
    return outcome.get();
  }

 private:
  // Success means the message was posted, not that it was delivered. Once the inbox has finished,
  // its final status is returned instead.
  Status send(WebSocketMessage message) {
    if (closing_) return web_socket_closed_error();
    if (auto finished = session_->inbox().finished()) return *finished;
    session_->post_send(std::move(message));
    return ok();
  }

  std::shared_ptr<WebSocketSession> session_;
  std::atomic<bool> closing_{false};
};

}  // namespace

Result<std::unique_ptr<WebSocket>> open_web_socket(std::shared_ptr<WebSocketSession> session, std::stop_token stop) {
  auto connected = std::make_shared<StatusReply>();
  auto outcome = connected->outcome();
  session->post_connect(std::move(connected));
  {
    // The inner scope ends the callback before `session` is moved from below, because the callback
    // holds a reference to it.
    std::stop_callback abort(stop, [&session] { session->post_abort(); });
    outcome.wait();
  }
  auto status = outcome.get();
  // A stop that arrives just as the connect succeeds still cancels, so the session is aborted
  // here.
  if (stop.stop_requested()) {
    session->post_abort();
    return cancelled_error();
  }
  if (!status) return status.error();
  return std::unique_ptr<WebSocket>(std::make_unique<SessionWebSocket>(std::move(session)));
}

}  // namespace orlix::net
