// The plain substring tests of the dictation's keyword rules: no word boundaries, no case folding of their own
// (callers fold their haystack first). Pure.
#pragma once

#include <initializer_list>
#include <string_view>

namespace orlix::dictation {

inline bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  for (const auto needle : needles) {
    if (haystack.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace orlix::dictation
