// White space in text: trimming, blank checks and splitting. "White space" is the Unicode White_Space property
// (spaces, tabs, line breaks, no-break and ideographic spaces, ...) unless a name says ASCII; the ASCII forms
// know only the six C-locale blanks " \t\n\r\f\v", for machine texts (locators, environment values, header
// values) where any other character is content.
//   trim_white_space("\u00A0 Ada \n")       -> "Ada"
//   is_blank(" \u3000\t")                   -> true
//   trim_ascii_white_space("\u00A0Ada ")    -> "\u00A0Ada" (the no-break space is kept)
//   split_white_space("  Ada \t Lovelace\n") -> {"Ada", "Lovelace"}
//   collapse_white_space("  Ada \t Lovelace\n") -> "Ada Lovelace"
// Bytes that are not valid UTF-8 are never white space. Views returned point into the argument.
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::text {

// `utf8` without leading and trailing white space.
std::string_view trim_white_space(std::string_view utf8);

// `utf8` trimmed, or nothing when it is absent or only white space: for optional names read from the desktop.
std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& utf8);

// True when `utf8` is empty or only white space.
bool is_blank(std::string_view utf8);

// `text` without leading and trailing ' ', '\t', '\n', '\r', '\f', '\v'.
std::string_view trim_ascii_white_space(std::string_view text);

// True when `text` is empty or only ' ', '\t', '\n', '\r', '\f', '\v'.
bool is_ascii_blank(std::string_view text);

// The non-empty pieces between runs of white space, in order.
std::vector<std::string_view> split_white_space(std::string_view utf8);

// The pieces of split_white_space joined by one space: both ends trimmed, inner runs made one space.
std::string collapse_white_space(std::string_view utf8);

}  // namespace orlix::text
