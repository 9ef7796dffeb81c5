// The pipeline version a dictation's note and its history entry record (the extraction has its own).
#pragma once

#include <string_view>

namespace orlix::dictation {

inline constexpr std::string_view kDictationNotePipelineVersion = "v1";

}  // namespace orlix::dictation
