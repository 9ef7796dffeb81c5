#include <gtest/gtest.h>

#include "web_socket_url.h"

namespace orlix::net {
namespace {

TEST(WebSocketUrl, SplitsAddresses) {
  const struct {
    const char* url;
    WebSocketUrl expect;
    const char* host_header;
  } cases[] = {
      {"ws://127.0.0.1:9000/live?lang=en", {false, "127.0.0.1", "9000", "/live?lang=en"}, "127.0.0.1:9000"},
      {"wss://api.example/v2/live", {true, "api.example", "443", "/v2/live"}, "api.example:443"},
      {"ws://host", {false, "host", "80", "/"}, "host:80"},
      {"ws://host?x=1#frag", {false, "host", "80", "/?x=1"}, "host:80"},
      {"wss://[::1]:8443/p", {true, "::1", "8443", "/p"}, "[::1]:8443"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto parsed = parse_web_socket_url(c.url);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    EXPECT_EQ(*parsed, c.expect);
    EXPECT_EQ(host_header(*parsed), c.host_header);
  }
}

TEST(WebSocketUrl, RefusesWhatCannotBeConnectedTo) {
  const struct {
    const char *url, *error;
  } cases[] = {
      {"http://host/", "Invalid WebSocket address http://host/: not ws:// or wss://"},
      {"ws:///path", "Invalid WebSocket address ws:///path: no host"},
      {"ws://host:0/", "Invalid WebSocket address ws://host:0/: invalid port"},
      {"ws://host:99999/", "Invalid WebSocket address ws://host:99999/: invalid port"},
      {"ws://host:80x/", "Invalid WebSocket address ws://host:80x/: invalid port"},
      {"ws://[::1/", "Invalid WebSocket address ws://[::1/: unclosed IPv6 address"},
      {"wss://user:secret@host/", "Invalid WebSocket address wss://host/: user names are not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto parsed = parse_web_socket_url(c.url);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind(), error::ErrorKind::Validation);
    EXPECT_EQ(parsed.error().message(), c.error);
  }
}

}  // namespace
}  // namespace orlix::net
