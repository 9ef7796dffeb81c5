// The tray's fixed texts. The state labels it shows are the agent's (app/agent_state.h).
#pragma once

#include <string_view>

namespace orlix::shell {

inline constexpr std::string_view kTrayId = "orlix-tray";
inline constexpr std::string_view kTrayTooltip = "ORLIX";

}  // namespace orlix::shell
