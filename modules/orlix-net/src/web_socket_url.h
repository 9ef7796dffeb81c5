// A ws:// or wss:// address split into what connecting needs.
//   parse_web_socket_url("wss://api.example/v2/live?x=1") -> {secure, "api.example", "443", "/v2/live?x=1"}
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::net {

struct WebSocketUrl {
  bool secure = false;  // wss://
  std::string host;     // without brackets for an IPv6 literal
  std::string port;     // 80 or 443 unless the address names one
  std::string target;   // path and query, at least "/"; the fragment is dropped
  friend bool operator==(const WebSocketUrl&, const WebSocketUrl&) = default;
};

// Fails with a validation error for another scheme, a missing host, a user name or an invalid port.
Result<WebSocketUrl> parse_web_socket_url(std::string_view url);

// "host:port" as the Host header carries it, with brackets around an IPv6 literal.
std::string host_header(const WebSocketUrl& url);

}  // namespace orlix::net
