// One WebSocket connection as the calling threads see it: requests handed to the network I/O thread, and the
// inbox that thread fills. Implementations do all their I/O on that thread; every post_* returns at once.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "orlix/core/result.h"
#include "orlix/net/web_socket.h"
#include "web_socket_inbox.h"

namespace orlix::net {

class WebSocketSession {
 public:
  virtual ~WebSocketSession() = default;

  WebSocketInbox& inbox() { return inbox_; }

  // Connects and completes the opening handshake; `connected` receives the outcome. Once connected, the
  // session reads into the inbox until the connection ends.
  virtual void post_connect(std::shared_ptr<std::promise<Status>> connected) = 0;
  // Queues a Text or Binary message behind the ones queued before.
  virtual void post_send(WebSocketMessage message) = 0;
  // Sends what is queued, then the close handshake; `closed` receives the outcome.
  virtual void post_close(int code, std::string reason, std::shared_ptr<std::promise<Status>> closed) = 0;
  // Drops the connection (or the attempt to connect) without a close frame. Safe to repeat.
  virtual void post_abort() = 0;

 protected:
  WebSocketInbox inbox_;
};

}  // namespace orlix::net
