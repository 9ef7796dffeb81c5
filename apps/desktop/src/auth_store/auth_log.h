// The log target of the sign-in session code.
#pragma once

#include <string_view>

namespace orlix::auth {

inline constexpr std::string_view kAuthTarget = "orlix_desktop::auth";

}  // namespace orlix::auth
