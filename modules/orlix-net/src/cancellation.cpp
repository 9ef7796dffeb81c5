/*
 * Marks a cancelled call by error kind and cause, so is_cancellation() recognises it without
 * looking at the message text.
 */
#include "orlix/net/cancellation.h"

namespace orlix::net {

error::Error cancelled_error() {
  return error::Error::network_because(error::NetworkCause::Cancelled, std::string(kCancelledMessage));
}

bool is_cancellation(const error::Error& error) {
  return error.kind() == error::ErrorKind::Network && error.network_cause() == error::NetworkCause::Cancelled;
}

}  // namespace orlix::net
