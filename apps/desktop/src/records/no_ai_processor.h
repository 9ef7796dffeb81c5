// The answer of a command that needs the direct AI processor when the application state's slot holds none, as
// it never does in the product.
#pragma once

#include <string_view>

namespace orlix::records {

inline constexpr std::string_view kNoAiProcessorText = "AI processor not available";

}  // namespace orlix::records
