// Strict UTF-8 validation of text read from JSON strings.
#pragma once

#include <string_view>

namespace orlix::json {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace orlix::json
