#include "orlix/net/connection_failure.h"

#include <string>

namespace orlix::net {

error::Error connection_failed_error(std::string_view detail) {
  return error::Error::network(std::string(kConnectionFailedPrefix) + std::string(detail));
}

bool is_connection_failure(const error::Error& error) {
  return error.kind() == error::ErrorKind::Network && error.message().starts_with(kConnectionFailedPrefix);
}

}  // namespace orlix::net
