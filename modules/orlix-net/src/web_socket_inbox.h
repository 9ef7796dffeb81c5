// The received messages of one WebSocket, handed from the network I/O thread to the thread that receives.
// Once finished, the queued messages still come out first, then the finishing error, every time.
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "orlix/core/result.h"
#include "orlix/net/web_socket.h"

namespace orlix::net {

class WebSocketInbox {
 public:
  void push(WebSocketMessage message);
  // Ends the stream with `error`; later calls change nothing, so the first cause is kept.
  void finish(error::Error error);
  // The next message, or the finishing error once the queue is empty. Returns cancelled_error() when `stop`
  // fires while waiting.
  Result<WebSocketMessage> pop(std::stop_token stop);
  // The finishing error, if the stream has ended.
  std::optional<error::Error> finished() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<WebSocketMessage> messages_;
  std::optional<error::Error> finished_;
};

// "Network error: WebSocket is closed": what a closed connection answers.
error::Error web_socket_closed_error();

}  // namespace orlix::net
