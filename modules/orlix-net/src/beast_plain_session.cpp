/*
 * Builds the plain TCP session on the shared I/O context; io.impl() starts the thread when this is
 * its first use.
 */
#include "beast_session.h"
#include "beast_sessions.h"
#include "network_io_thread_impl.h"

namespace orlix::net {

std::shared_ptr<WebSocketSession> make_plain_beast_session(NetworkIoThread& io, WebSocketRequest request,
                                                           WebSocketUrl url) {
  return std::make_shared<BeastSession<PlainWebSocketStream>>(io.impl().context, std::move(request), std::move(url));
}

}  // namespace orlix::net
