// The log target of the WebSocket layer and its I/O thread.
#pragma once

#include <string_view>

namespace orlix::net {

inline constexpr std::string_view kWebSocketTarget = "orlix_net::web_socket";

}  // namespace orlix::net
