/*
 * Holds the log target that the keyboard code's messages share.
 */
#pragma once

#include <string_view>

namespace orlix::keyboard {

inline constexpr std::string_view kKeyboardTarget = "orlix_desktop::commands::keyboard";

}  // namespace orlix::keyboard
