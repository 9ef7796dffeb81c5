// The tray's fixed texts.
#pragma once

#include <string_view>

namespace orlix::shell {

inline constexpr std::string_view kTrayId = "orlix-tray";
inline constexpr std::string_view kTrayTooltip = "ORLIX";

}  // namespace orlix::shell
