// Whether a text holds another: the parser and the detector look for words in a lowered line.
#pragma once

#include <cstddef>
#include <string_view>

#include "orlix/core/utf8.h"
#include "orlix/core/words.h"

namespace orlix::fitness {

inline bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Whether `needle` occurs in `haystack` as whole words: no letter or digit right before or after it, so that
// "du" is found in "10 du" but not in "endurance".
inline bool contains_words(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  const auto alphanumeric_at = [&](std::size_t pos) {
    const char32_t c = text::utf8::next(haystack, pos);
    return c != text::utf8::kInvalid && text::is_alphanumeric(c);
  };
  for (std::size_t from = 0; (from = haystack.find(needle, from)) != std::string_view::npos; ++from) {
    // The character before begins at the last byte before `from` that is not a continuation byte.
    std::size_t before = from == 0 ? 0 : from - 1;
    while (before > 0 && (static_cast<unsigned char>(haystack[before]) & 0xC0) == 0x80) --before;
    const bool starts = from == 0 || !alphanumeric_at(before);
    const std::size_t end = from + needle.size();
    if (starts && (end == haystack.size() || !alphanumeric_at(end))) return true;
  }
  return false;
}

}  // namespace orlix::fitness
