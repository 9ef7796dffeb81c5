#include <boost/asio/ssl/context.hpp>

#include "beast_session.h"
#include "beast_sessions.h"
#include "network_io_thread_impl.h"

namespace orlix::net {
namespace {

// One client context for the process, shared with every TLS session (which keeps it alive).
std::shared_ptr<asio::ssl::context> client_tls_context() {
  static const auto context = [] {
    auto made = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    beast::error_code ignored;
    // Without the system's authorities every handshake fails verification, which is the safe outcome.
    made->set_default_verify_paths(ignored);
    made->set_verify_mode(asio::ssl::verify_peer, ignored);
    return made;
  }();
  return context;
}

}  // namespace

std::shared_ptr<WebSocketSession> make_tls_beast_session(NetworkIoThread& io, WebSocketRequest request,
                                                         WebSocketUrl url) {
  return std::make_shared<BeastSession<TlsWebSocketStream>>(io.impl().context, std::move(request), std::move(url),
                                                            client_tls_context());
}

}  // namespace orlix::net
