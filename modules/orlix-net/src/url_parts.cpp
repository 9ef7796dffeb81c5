#include "orlix/net/url_parts.h"

#include <curl/curl.h>

#include <memory>

namespace orlix::net {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// The part's text, or none when the URL has no such part.
std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

std::optional<UrlParts> read_url(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  UrlParts parts;
  parts.scheme = url_part(handle.get(), CURLUPART_SCHEME).value_or("");
  parts.user = url_part(handle.get(), CURLUPART_USER);
  parts.password = url_part(handle.get(), CURLUPART_PASSWORD);
  parts.host = url_part(handle.get(), CURLUPART_HOST).value_or("");
  parts.port = url_part(handle.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  parts.has_query = url_part(handle.get(), CURLUPART_QUERY).has_value();
  // libcurl drops an empty fragment; a "#" cannot stand anywhere else in a URL unencoded.
  parts.has_fragment = url_part(handle.get(), CURLUPART_FRAGMENT).has_value() || url.find('#') != std::string_view::npos;
  return parts;
}

}  // namespace orlix::net
