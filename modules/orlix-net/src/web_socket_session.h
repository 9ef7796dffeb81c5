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

// The outcome of one connect or close, handed from the network I/O thread to the caller that waits for it. A
// reply still unanswered when its last holder drops it (a handler destroyed unrun, as when the I/O context
// stops with it queued) answers web_socket_closed_error() then: the caller gets an error, never a broken
// promise's exception.
//   auto reply = std::make_shared<StatusReply>();
//   auto outcome = reply->outcome();
//   session->post_connect(std::move(reply));
//   Status status = outcome.get();
class StatusReply {
 public:
  StatusReply() = default;
  ~StatusReply() { answer(web_socket_closed_error()); }
  StatusReply(const StatusReply&) = delete;
  StatusReply& operator=(const StatusReply&) = delete;

  // The future of the answer; call once, before handing the reply over.
  std::future<Status> outcome() { return promise_.get_future(); }
  // The first answer counts; later ones are ignored. Called on one thread at a time (the I/O thread, or the
  // last owner's at destruction).
  void answer(Status status) {
    if (answered_) return;
    answered_ = true;
    promise_.set_value(std::move(status));
  }

 private:
  std::promise<Status> promise_;
  bool answered_ = false;
};

class WebSocketSession {
 public:
  virtual ~WebSocketSession() = default;

  WebSocketInbox& inbox() { return inbox_; }

  // Connects and completes the opening handshake; `connected` receives the outcome. Once connected, the
  // session reads into the inbox until the connection ends.
  virtual void post_connect(std::shared_ptr<StatusReply> connected) = 0;
  // Queues a Text or Binary message behind the ones queued before.
  virtual void post_send(WebSocketMessage message) = 0;
  // Sends what is queued, then the close handshake; `closed` receives the outcome.
  virtual void post_close(int code, std::string reason, std::shared_ptr<StatusReply> closed) = 0;
  // Drops the connection (or the attempt to connect) without a close frame. Safe to repeat.
  virtual void post_abort() = 0;

 protected:
  WebSocketInbox inbox_;
};

}  // namespace orlix::net
