// The plain text of an error as recovery reports it: the message of a text variant, the lower layer's own
// text (an OS, database or JSON error) otherwise, without the display prefix.
#pragma once

#include <string>

#include "orlix/core/error.h"

namespace orlix::audio {

inline std::string error_text(const error::Error& e) {
  if (!e.message().empty()) return e.message();
  if (const auto* io = e.io_error()) return error::describe_io_error(*io);
  if (const auto* json = e.json_error()) return json->to_string();
  return e.to_string();
}

}  // namespace orlix::audio
