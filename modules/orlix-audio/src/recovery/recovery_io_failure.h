// An OS call that failed while recovering recordings, as the I/O error recovery reports: what it was doing and
// the system's words for why.
#pragma once

#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "orlix/audio/durable_io.h"
#include "orlix/core/error.h"

namespace orlix::audio {

inline error::Error recovery_io_failure(std::string_view what, const std::error_code& ec) {
  return error::Error::io_message(fmt::format("{}: {}", what, os_error_text(ec)));
}

}  // namespace orlix::audio
