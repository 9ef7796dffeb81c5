// The parts of an absolute URL as libcurl's URL parser reads it (close to the WHATWG URL rules), for code that
// must check an address handed out by a service before it sends anything there.
//   auto parts = net::read_url("https://bucket.example:443/k?X-Sig=1");
//   parts->scheme == "https", parts->host == "bucket.example", !parts->port, parts->has_query
// Pure; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::net {

struct UrlParts {
  std::string scheme;                  // lower case
  std::optional<std::string> user;     // none without user information
  std::optional<std::string> password;
  std::string host;                    // as written (not lower-cased); an IPv6 host keeps its brackets
  std::optional<std::string> port;     // none when absent or the scheme's default (":443" of https)
  bool has_query = false;              // a "?" is present, even with nothing after it
  bool has_fragment = false;           // a "#" is present, even with nothing after it
};

// None when `url` does not read as an absolute URL (or holds a NUL byte).
std::optional<UrlParts> read_url(std::string_view url);

}  // namespace orlix::net
