// Whether a recording's stored audio path can be played on this device.
#pragma once

#include <string>

namespace orlix::commands {

// The stored path when it names a regular file on this device; the empty text otherwise (blank included).
std::string playable_path(const std::string& stored);

}  // namespace orlix::commands
