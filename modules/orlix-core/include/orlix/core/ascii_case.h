// ASCII-only case folding, for names the system compares itself: log levels, URL schemes, accelerator keys,
// content types, device names, environment values. Only 'A'..'Z' change; every other byte (non-ASCII letters
// included) stays as it is, so UTF-8 text passes through intact.
//   to_ascii_lowercase("HTTPS É") -> "https É";   equals_ignoring_ascii_case("Default", "dEFAULT") -> true
// For full Unicode lowercasing use orlix/core/lowercase.h. Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::text {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_ascii_lowercase(std::string_view text);

// Same length and equal byte for byte once 'A'..'Z' are lower-cased on both sides.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace orlix::text
