// The WebSocket handed to callers: blocking calls over a WebSocketSession, whose I/O runs elsewhere.
#pragma once

#include <memory>
#include <stop_token>

#include "orlix/net/web_socket.h"
#include "web_socket_session.h"

namespace orlix::net {

// Runs the session's connect and waits for it; `stop` aborts the attempt. Returns the open WebSocket.
Result<std::unique_ptr<WebSocket>> open_web_socket(std::shared_ptr<WebSocketSession> session, std::stop_token stop);

}  // namespace orlix::net
