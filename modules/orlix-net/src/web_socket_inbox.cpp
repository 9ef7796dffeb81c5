#include "web_socket_inbox.h"

#include "orlix/net/cancellation.h"

namespace orlix::net {

void WebSocketInbox::push(WebSocketMessage message) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    messages_.push_back(std::move(message));
  }
  ready_.notify_all();
}

void WebSocketInbox::finish(error::Error error) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = std::move(error);
  }
  ready_.notify_all();
}

Result<WebSocketMessage> WebSocketInbox::pop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!ready_.wait(lock, stop, [this] { return !messages_.empty() || finished_.has_value(); })) {
    return cancelled_error();
  }
  if (messages_.empty()) return *finished_;
  auto message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

std::optional<error::Error> WebSocketInbox::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

error::Error web_socket_closed_error() { return error::Error::network("WebSocket is closed"); }

}  // namespace orlix::net
