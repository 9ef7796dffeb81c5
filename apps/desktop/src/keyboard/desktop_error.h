// The desktop's own description of a failed display or clipboard operation, without the error kind's prefix:
// the message texts of the keyboard features put it after their own words ("Key error: {}").
#pragma once

#include <string>

#include "orlix/core/error.h"

namespace orlix::keyboard {

inline std::string desktop_error_text(const error::Error& e) {
  if (const auto* io = e.io_error()) return error::describe_io_error(*io);
  return e.message().empty() ? e.to_string() : e.message();
}

}  // namespace orlix::keyboard
