// Boost's error codes from the WebSocket layer as the core's errors; the one place they are translated.
#pragma once

#include <boost/system/error_code.hpp>

#include <string_view>

#include "orlix/core/error.h"

namespace orlix::net {

// `what` says what failed ("Connecting to ws://host/path"). Expired time limits become timeout errors,
// everything else a network error with Boost's description.
error::Error beast_error(const boost::system::error_code& code, std::string_view what);

}  // namespace orlix::net
