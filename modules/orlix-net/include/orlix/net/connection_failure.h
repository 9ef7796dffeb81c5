// How an HTTP call reports that no connection could be set up at all (the host name did not resolve, the TCP
// connection was refused or unreachable, TLS set-up or certificate verification failed), as against a
// connection that failed later: a network error whose cause is NetworkCause::NotConnected (its text begins
// with kConnectionFailedPrefix); is_connection_failure() tells it apart by that cause, never by the text.
//   if (!r && net::is_connection_failure(r.error())) ...;   // offline, as far as this call can tell
#pragma once

#include <string_view>

#include "orlix/core/error.h"

namespace orlix::net {

inline constexpr std::string_view kConnectionFailedPrefix = "could not connect: ";

// "Network error: could not connect: " followed by `detail`.
error::Error connection_failed_error(std::string_view detail);

bool is_connection_failure(const error::Error& error);

}  // namespace orlix::net
