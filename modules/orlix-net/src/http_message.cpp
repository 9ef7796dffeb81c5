/*
 * Holds the rules for HTTP messages and URLs: method and status text, header lookup and checks,
 * and the decisions about where a request may go. The URL functions build on each other:
 * url_authority() cuts out the authority, split_host_port() divides it, and http_origin() and
 * is_loopback_url() judge the parts. No function keeps state. The URL helpers return views into
 * the caller's text, so they copy only where letters must be lowered for comparison.
 */
#include "orlix/net/http_message.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "orlix/core/ascii_case.h"

namespace orlix::net {

std::string_view to_string(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Head: return "HEAD";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Delete: return "DELETE";
  }
  // Reached only by a value outside the enumerators. With no default label above, a compiler can
  // still warn when a new method is not handled.
  return "GET";
}

// Header names compare without regard to ASCII case, and the first match wins when a name is
// repeated. The view points at the stored header, so it must not be used after the list changes or
// is gone.
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (text::equals_ignoring_ascii_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

namespace {

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

// The authority of an absolute URL ("user@host:port"); empty without "://".
std::string_view url_authority(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::string_view authority = url.substr(scheme_end + 3);
  return authority.substr(0, authority.find_first_of("/?#"));
}

// The host of an authority without user information: IPv6 brackets dropped, port split off into `port`.
std::string_view split_host_port(std::string_view authority, std::string_view& port) {
  // The last '@' ends the user part, so "a@b@host" leaves "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Cleared before the early returns, so the caller sees an empty port whenever none was found.
  port = {};
  if (authority.starts_with('[')) {
    // "[::1]:8080" has its bracket at index 4, which gives host "::1" and port "8080". The
    // brackets are handled first because the colons inside them would otherwise be taken for the
    // port separator. A missing "]" yields an empty host.
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return {};
    if (authority.substr(close + 1).starts_with(':')) port = authority.substr(close + 2);
    return authority.substr(1, close - 1);
  }
  // "host:80:90" gives port "80:90", which http_origin() then rejects because the number does not
  // fill the text.
  const auto colon = authority.find(':');
  if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  return authority.substr(0, colon);
}

// The host of an absolute URL, without user information, port or IPv6 brackets.
std::string_view url_host(std::string_view url) {
  std::string_view port;
  return split_host_port(url_authority(url), port);
}

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case
  unsigned port = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// The origin of an http(s) URL; nothing for another scheme, a user part, no host or a port that is not a number.
std::optional<Origin> http_origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  Origin origin{.scheme = text::to_ascii_lowercase(url.substr(0, scheme_end))};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  const std::string_view authority = url_authority(url);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port;
  origin.host = text::to_ascii_lowercase(split_host_port(authority, port));
  if (origin.host.empty()) return std::nullopt;
  origin.port = origin.scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), origin.port);
    // Requires the number to use up the whole port text: "80x" stops early, 70000 exceeds the
    // range, and a value too large for the type sets ec.
    if (ec != std::errc() || end != port.data() + port.size() || origin.port > 65535) return std::nullopt;
  }
  return origin;
}

// A dotted IPv4 address of four decimal parts whose first part is 127.
bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  int first = -1;
  while (!host.empty()) {
    const auto dot = host.find('.');
    const auto part = host.substr(0, dot);
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() || value > 255) {
      return false;
    }
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
    // Without this, "127.0.0.1." would end the loop with four valid parts and be accepted.
    if (host.empty()) return false;
  }
  return parts == 4 && first == 127;
}

}  // namespace

// A Content-Type that the caller set, in any letter case, is kept; the body is replaced either
// way.
void set_json_body(HttpRequest& request, std::string json_text) {
  if (!find_header(request.headers, "Content-Type")) request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(json_text);
}

// An unlisted code still gives text: 599 becomes "599 <unknown status code>".
std::string status_text(int status) { return fmt::format("{} {}", status, reason_phrase(status)); }

// Judges the host text alone, without resolving names and without looking at which scheme is used;
// may_send_credentials() adds the scheme check.
bool is_loopback_url(std::string_view url) {
  if (url.find("://") == std::string_view::npos) return false;
  const std::string host = text::to_ascii_lowercase(url_host(url));
  return host == "localhost" || host == "localhost." || host == "::1" || is_ipv4_loopback(host);
}

// Credentials may go over https to any host, but over plain http only to this machine.
bool may_send_credentials(std::string_view url) {
  const std::string scheme = text::to_ascii_lowercase(url.substr(0, url.find("://")));
  // Without "://", substr keeps the whole text, so the bare word "https" would pass as a scheme;
  // the second find rules that out.
  if (scheme == "https" && url.find("://") != std::string_view::npos) return true;
  return scheme == "http" && is_loopback_url(url);
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto first = http_origin(a);
  // Testing `first` matters: two URLs without an origin would otherwise compare equal as empty
  // optionals.
  return first && first == http_origin(b);
}

// A line break in a name or value would start a new header line, and a colon would end the name
// early, so both are refused before the header is used.
Status check_header(const HttpHeader& header, std::string_view exchange) {
  const auto has_line_break = [](std::string_view s) {
    // The length 3 is needed to include the NUL; built from the bare literal, the view would stop
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  if (header.name.empty() || header.name.find(':') != std::string::npos || has_line_break(header.name) ||
      has_line_break(header.value)) {
    // The message carries the header's name but not its value.
    return error::Error::validation("Invalid header name or value for " + std::string(exchange) + ": " +
                                    header.name);
  }
  return ok();
}

}  // namespace orlix::net
