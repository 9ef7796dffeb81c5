/*
 * Makes and recognises the error for a connection that was not established; the test reads kind
 * and cause, so the message plays no part.
 */
#include "orlix/net/connection_failure.h"

#include <string>

namespace orlix::net {

error::Error connection_failed_error(std::string_view detail) {
  return error::Error::network_because(error::NetworkCause::NotConnected,
                                      std::string(kConnectionFailedPrefix) + std::string(detail));
}

bool is_connection_failure(const error::Error& error) {
  return error.kind() == error::ErrorKind::Network && error.network_cause() == error::NetworkCause::NotConnected;
}

}  // namespace orlix::net
