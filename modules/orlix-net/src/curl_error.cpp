/*
 * Joins the exchange and curl's description into one text, then chooses the kind of error from the
 * result code alone.
 */
#include "curl_error.h"

#include <string>

#include "orlix/net/connection_failure.h"

namespace orlix::net {

error::Error curl_error(CURLcode code, std::string_view exchange, std::string_view detail) {
  const std::string text =
      std::string(exchange) + ": " + (detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail));
  switch (code) {
    // curl reports an expired connect limit with this code too, so that is a timeout here and not
    // a connection failure.
    case CURLE_OPERATION_TIMEDOUT:
      return error::Error::timeout(text);
    // The stages before any byte of the request went out.
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return connection_failed_error(text);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return error::Error::validation(text);
    // Codes not listed land here, such as a transfer that breaks off midway.
    default:
      return error::Error::network(text);
  }
}

}  // namespace orlix::net
