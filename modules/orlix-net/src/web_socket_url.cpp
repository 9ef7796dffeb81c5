#include "web_socket_url.h"

#include <algorithm>
#include <charconv>

#include "url_for_log.h"

namespace orlix::net {
namespace {

error::Error invalid(std::string_view url, std::string_view why) {
  return error::Error::validation("Invalid WebSocket address " + url_for_log(url) + ": " + std::string(why));
}

}  // namespace

Result<WebSocketUrl> parse_web_socket_url(std::string_view url) {
  WebSocketUrl out;
  std::string_view rest;
  if (url.starts_with("ws://")) {
    rest = url.substr(5);
  } else if (url.starts_with("wss://")) {
    out.secure = true;
    rest = url.substr(6);
  } else {
    return invalid(url, "not ws:// or wss://");
  }
  rest = rest.substr(0, rest.find('#'));
  const auto authority_end = std::min(rest.find('/'), rest.find('?'));
  std::string_view authority = rest.substr(0, authority_end);
  const std::string_view target = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return invalid(url, "user names are not supported");

  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return invalid(url, "unclosed IPv6 address");
    out.host = authority.substr(1, close - 1);
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return invalid(url, "unexpected text after the IPv6 address");
      port = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return invalid(url, "no host");

  if (port.empty()) {
    out.port = out.secure ? "443" : "80";
  } else {
    int number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
      return invalid(url, "invalid port");
    }
    out.port = std::string(port);
  }
  out.target = target.empty() ? "/" : target.front() == '?' ? "/" + std::string(target) : std::string(target);
  return out;
}

std::string host_header(const WebSocketUrl& url) {
  const bool ipv6 = url.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + url.host + "]" : url.host) + ":" + url.port;
}

}  // namespace orlix::net
