#include "orlix/net/cancellation.h"

namespace orlix::net {

error::Error cancelled_error() { return error::Error::network(std::string(kCancelledMessage)); }

bool is_cancellation(const error::Error& error) {
  return error.kind() == error::ErrorKind::Network && error.message() == kCancelledMessage;
}

}  // namespace orlix::net
