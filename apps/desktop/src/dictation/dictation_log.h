// The log target of the dictation's lines.
#pragma once

#include <string_view>

namespace orlix::dictation {

inline constexpr std::string_view kDictationTarget = "orlix_desktop::commands::dictation";

}  // namespace orlix::dictation
