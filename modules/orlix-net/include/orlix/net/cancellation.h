// How a network call reports that its std::stop_token asked it to stop. There is no error kind of its own
// for that: a cancelled call fails with a network error whose message is kCancelledMessage, and
// is_cancellation() tells it apart from a real network failure.
//   if (auto r = client.send(request, stop); !r && net::is_cancellation(r.error())) return;
#pragma once

#include <string_view>

#include "orlix/core/error.h"

namespace orlix::net {

inline constexpr std::string_view kCancelledMessage = "Cancelled";

// The error of a call that stopped because its stop token was triggered: "Network error: Cancelled".
error::Error cancelled_error();

bool is_cancellation(const error::Error& error);

}  // namespace orlix::net
