#include "curl_error.h"

#include <string>

namespace orlix::net {

error::Error curl_error(CURLcode code, std::string_view exchange, std::string_view detail) {
  const std::string text =
      std::string(exchange) + ": " + (detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail));
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return error::Error::timeout(text);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return error::Error::validation(text);
    default:
      return error::Error::network(text);
  }
}

}  // namespace orlix::net
