// The log target of Ask's commands and background work.
#pragma once

#include <string_view>

namespace orlix::ask {

inline constexpr std::string_view kQaTarget = "orlix_desktop::commands::qa";

}  // namespace orlix::ask
