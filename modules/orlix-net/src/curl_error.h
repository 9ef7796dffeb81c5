// libcurl's failures as the core's errors; the one place where curl result codes are translated.
#pragma once

#include <curl/curl.h>

#include <string_view>

#include "orlix/core/error.h"

namespace orlix::net {

// `exchange` names the request for the message ("GET https://host/path"); `detail` is curl's error buffer,
// used instead of the code's generic text when not empty. Timeouts become timeout errors, addresses curl
// cannot use become validation errors, failures to set up the connection connection_failed_error()
// (connection_failure.h), everything else a network error.
error::Error curl_error(CURLcode code, std::string_view exchange, std::string_view detail);

}  // namespace orlix::net
