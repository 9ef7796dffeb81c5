// Whether a text holds another: the parser and the detector look for words in a lowered line.
#pragma once

#include <string_view>

namespace orlix::fitness {

inline bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace orlix::fitness
