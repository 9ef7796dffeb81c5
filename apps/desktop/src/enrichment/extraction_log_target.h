// The log target every step of a note's extraction writes under.
#pragma once

#include <string_view>

namespace orlix::enrichment {

inline constexpr std::string_view kExtractionTarget = "orlix_desktop::commands::extraction";

}  // namespace orlix::enrichment
