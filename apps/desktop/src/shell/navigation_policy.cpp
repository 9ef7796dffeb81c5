/*
 * Addresses are parsed with GLib into a lower-case scheme, host and port, and that triple is
 * compared with the application's origin or with policy sources. An address that yields no origin
 * is refused unless it is one of two exact "about:" texts. frame_sources() builds the list that
 * may_start_navigation() walks, and one matching source is enough.
 */
#include "shell/navigation_policy.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "orlix/core/ascii_case.h"

namespace orlix::shell {
namespace {

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case
  int port = -1;       // -1: the scheme's default
};

// GLib returns a null host for addresses without one, such as "about:blank"; it becomes an empty
// string here.
std::string lower(const char* text) { return text::to_ascii_lowercase(text ? text : ""); }

// The origin of `uri`, or nothing when it cannot be parsed or carries a user part (which can make an address
// look like another host's to a reader).
std::optional<Origin> origin_of(std::string_view uri) {
  const std::string text(uri);
  std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                       &g_uri_unref);
  if (!parsed || g_uri_get_userinfo(parsed.get()) != nullptr) return std::nullopt;
  return Origin{lower(g_uri_get_scheme(parsed.get())), lower(g_uri_get_host(parsed.get())),
                g_uri_get_port(parsed.get())};
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

// A content-security-policy host source: "scheme://host", "scheme://host:port" or "scheme://*.domain".
bool matches_source(const Origin& origin, std::string_view source) {
  const auto separator = source.find("://");
  if (separator == std::string_view::npos) return false;
  if (text::to_ascii_lowercase(source.substr(0, separator)) != origin.scheme) return false;
  std::string_view host = source.substr(separator + 3);
  int port = default_port(origin.scheme);
  // A source ending in ":8443" is split into host and port 8443; without a colon the scheme's
  // default port stays in force.
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = std::atoi(std::string(host.substr(colon + 1)).c_str());
    host = host.substr(0, colon);
  }
  // Both sides are reduced to a real port number, so an https address with ":443" and one with no
  // port match the same source.
  const int origin_port = origin.port == -1 ? default_port(origin.scheme) : origin.port;
  if (origin_port != port) return false;
  const std::string wanted = text::to_ascii_lowercase(host);
  if (wanted.rfind("*.", 0) == 0) {
    // Keeping the dot makes the match stop at a label boundary. For "*.example.org" the domain is
    // ".example.org": "a.example.org" matches, "example.org" is too short, and "myexample.org" has
    // no dot in that place.
    const std::string_view domain = std::string_view(wanted).substr(1);  // ".domain"
    return origin.host.size() > domain.size() &&
           std::string_view(origin.host).substr(origin.host.size() - domain.size()) == domain;
  }
  return origin.host == wanted;
}

}  // namespace

bool is_app_page(std::string_view uri) {
  const auto origin = origin_of(uri);
  return origin && origin->scheme + "://" + origin->host == kAppOrigin && origin->port == -1;
}

std::vector<std::string> frame_sources(const ShellSettings& settings) {
  std::vector<std::string> sources = settings.sign_in_frame_hosts;
  sources.insert(sources.end(), settings.challenge_hosts.begin(), settings.challenge_hosts.end());
  return sources;
}

bool may_start_navigation(std::string_view uri, const std::vector<std::string>& frame_sources) {
  // The two "about:" addresses have no host and would fail the check below, so they are compared
  // as whole texts first.
  if (is_app_page(uri) || uri == "about:blank" || uri == "about:srcdoc") return true;
  const auto origin = origin_of(uri);
  if (!origin || origin->host.empty()) return false;
  for (const auto& source : frame_sources) {
    if (matches_source(*origin, source)) return true;
  }
  return false;
}

}  // namespace orlix::shell
