// Makers of the Beast sessions, one per transport, each compiled in a file of its own because every
// instantiation of the WebSocket stream is slow to build.
#pragma once

#include <memory>

#include "orlix/net/network_io_thread.h"
#include "orlix/net/web_socket.h"
#include "web_socket_session.h"
#include "web_socket_url.h"

namespace orlix::net {

// A session over plain TCP, for ws:// addresses.
std::shared_ptr<WebSocketSession> make_plain_beast_session(NetworkIoThread& io, WebSocketRequest request,
                                                           WebSocketUrl url);
// A session over TLS, for wss:// addresses: the peer's certificate chain is verified against the system's
// certificate authorities and must name the host.
std::shared_ptr<WebSocketSession> make_tls_beast_session(NetworkIoThread& io, WebSocketRequest request,
                                                         WebSocketUrl url);

}  // namespace orlix::net
