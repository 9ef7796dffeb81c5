// How a network call reports that its std::stop_token asked it to stop: a network error whose cause is
// NetworkCause::Cancelled (its text "Network error: Cancelled"); is_cancellation() tells it apart from a real
// network failure by that cause, never by the text.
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
