// A text or path as log lines and error texts show it: between double quotes, with '"' and '\' escaped by a
// backslash, line feed, carriage return, tab and NUL as \n \r \t \0, other control characters (U+0000..U+001F,
// U+007F and the C1 controls U+0080..U+009F) as \u{hex}; every other byte, UTF-8 included, unchanged.
//   quoted(std::filesystem::path("/tmp/a \"b\"")) -> "\"/tmp/a \\\"b\\\"\""
//   quoted("tab\there")                            -> "\"tab\\there\""
// Pure functions; safe on any thread.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlix::text {

enum class QuoteEscapes { InQuotes, Bare };

// The escaping of quoted() without the quotes. Bare leaves '"' as it is and shows NUL as \u{0}: for text
// that goes into a line without quotes around it (log::untrusted).
std::string escape_controls(std::string_view text, QuoteEscapes quotes);

std::string quoted(std::string_view text);

// The path's bytes as above. A template only so that texts, which convert to paths too, pick the overload above.
template <class Path>
  requires std::same_as<Path, std::filesystem::path>
std::string quoted(const Path& path) {
  return quoted(std::string_view(path.native()));
}

}  // namespace orlix::text
