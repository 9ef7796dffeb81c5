/*
 * Checks an authorization against fixed limits and then turns it into a request, in two separate
 * steps. validate_asset_authorization() changes nothing and stops at the first failed check.
 * presigned_request() looks again at the headers alone, by a stricter rule for values, and not at
 * the URL, expiry or method, so validation has to come first.
 */
#include "sync/api/asset_authorization.h"

#include <chrono>

#include "orlix/core/ascii_case.h"
#include "orlix/net/url_parts.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "sync/api/object_storage_http.h"

namespace orlix::sync::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kEarliestExpiry = 5s;
constexpr auto kLatestExpiry = 900s;

SyncApiError invalid() { return SyncApiError(SyncApiError::Kind::InvalidResponse); }

// The characters of an HTTP token (RFC 9110 tchar): a header name is one or more of them.
bool is_token(std::string_view name) {
  if (name.empty()) return false;
  for (const unsigned char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// No control character but TAB, and no DEL; bytes above 0x7F pass.
bool is_field_value(std::string_view value) {
  // Read as unsigned, since a byte such as 0xC3 could be negative as a plain char and would then
  // be taken for a control character.
  for (const unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// TAB and the visible ASCII range with the space: what goes on the wire unchanged.
bool is_visible_ascii(std::string_view value) {
  // Stricter than is_field_value(): "é" in UTF-8 is 0xC3 0xA9, which passes there and fails here,
  // so a validated authorization can still be refused by presigned_request().
  for (const unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

bool is_allowed_header_name(std::string_view name) {
  const std::string lower = text::to_ascii_lowercase(name);
  // Three names must match whole and the last is a prefix: "Content-Type" and "X-Amz-Date" pass,
  // while "Host" and "Authorization" do not.
  return lower == "content-md5" || lower == "content-type" || lower == "content-length" || lower.starts_with("x-amz-");
}

bool url_is_acceptable(std::string_view url) {
  const auto parts = net::read_url(url);
  if (!parts) return false;
  if (parts->scheme != "https" || parts->user || parts->password || parts->has_fragment) return false;
  // An absent port and an explicit ":443" both pass; ":8443" is refused.
  if (parts->port && *parts->port != "443") return false;
  if (!parts->has_query || parts->host.empty()) return false;
  return asset_host_allowed(text::to_ascii_lowercase(parts->host));
}

}  // namespace

Expected<void, SyncApiError> validate_asset_authorization(const AssetTransferAuthorization& authorization,
                                                          std::string_view expected_method,
                                                          const time::Clock& clock) {
  const time::Timestamp now = clock.now();
  if (authorization.protocol_version != 1 || authorization.method != expected_method) return invalid();
  if (authorization.url.size() > kAssetUrlMaxBytes) return invalid();
  // The lower bound is excluded and the upper one included: with now at 1000 s, an expiry of 1005
  // s is refused, 1006 s and 1900 s pass, and 1901 s is refused.
  if (authorization.expires_at <= now + kEarliestExpiry) return invalid();
  if (authorization.expires_at > now + kLatestExpiry) return invalid();
  if (authorization.headers.size() > kAssetHeaderMaxCount) return invalid();
  // Runs after the size check, so the parser never gets a URL above the limit.
  if (!url_is_acceptable(authorization.url)) return invalid();
  for (const auto& [name, value] : authorization.headers) {
    if (!is_allowed_header_name(name) || name.size() > kAssetHeaderNameMaxBytes ||
        value.size() > kAssetHeaderValueMaxBytes || !is_token(name) || !is_field_value(value)) {
      return invalid();
    }
  }
  return {};
}

Expected<net::HttpRequest, SyncApiError> presigned_request(const AssetTransferAuthorization& authorization,
                                                           net::HttpMethod method, std::string body) {
  // Redirects stay off because the allow list was applied to this URL's host only; following one
  // could carry the body and headers to a host that was never checked.
  net::HttpRequest request{.method = method, .url = authorization.url, .body = std::move(body),
                           .timeout = kObjectStorageTimeout, .follow_redirects = false};
  for (const auto& [name, value] : authorization.headers) {
    net::HttpHeader header{name, value};
    if (!is_token(name) || !is_visible_ascii(value) || !net::check_header(header, "presigned request")) {
      // One bad header drops the whole request, so the caller never gets one with headers left
      // out.
      return invalid();
    }
    request.headers.push_back(std::move(header));
  }
  return request;
}

}  // namespace orlix::sync::api
