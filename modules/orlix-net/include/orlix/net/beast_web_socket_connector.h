// The WebSocketConnector on Boost.Beast, with OpenSSL for wss:// (the peer's certificate is verified against
// the system's certificate authorities and must name the host). Every connection it opens runs its I/O on
// `io`. Safe to use from several threads at once.
//   net::NetworkIoThread io;  net::BeastWebSocketConnector connector(io);
//   auto owning = std::make_shared<net::BeastWebSocketConnector>(std::make_shared<net::NetworkIoThread>());
// A connector on a thread that the caller keeps may be destroyed while its connections are still open. One given
// the thread as a shared handle keeps it until the connector goes, so whoever holds that connector holds the I/O
// of every connection opened through it: a live-transcription manager that ends its tasks before its connector
// goes never has a connect or a socket outlive the thread under it.
#pragma once

#include <memory>

#include "orlix/net/network_io_thread.h"
#include "orlix/net/web_socket.h"

namespace orlix::net {

class BeastWebSocketConnector final : public WebSocketConnector {
 public:
  explicit BeastWebSocketConnector(NetworkIoThread& io) : io_(io) {}
  explicit BeastWebSocketConnector(std::shared_ptr<NetworkIoThread> io) : owned_io_(std::move(io)), io_(*owned_io_) {}

  Result<std::unique_ptr<WebSocket>> connect(const WebSocketRequest& request,
                                             std::stop_token stop = {}) override;

 private:
  std::shared_ptr<NetworkIoThread> owned_io_;  // null when the caller keeps the thread
  NetworkIoThread& io_;
};

}  // namespace orlix::net
