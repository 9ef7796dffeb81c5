// The WebSocketConnector on Boost.Beast, with OpenSSL for wss:// (the peer's certificate is verified against
// the system's certificate authorities and must name the host). Every connection it opens runs its I/O on
// `io`. Safe to use from several threads at once; it may be destroyed while its connections are still open.
//   net::NetworkIoThread io;  net::BeastWebSocketConnector connector(io);
#pragma once

#include "orlix/net/network_io_thread.h"
#include "orlix/net/web_socket.h"

namespace orlix::net {

class BeastWebSocketConnector final : public WebSocketConnector {
 public:
  explicit BeastWebSocketConnector(NetworkIoThread& io) : io_(io) {}

  Result<std::unique_ptr<WebSocket>> connect(const WebSocketRequest& request,
                                             std::stop_token stop = {}) override;

 private:
  NetworkIoThread& io_;
};

}  // namespace orlix::net
