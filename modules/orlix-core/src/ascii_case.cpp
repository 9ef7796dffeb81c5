/*
 * Lowercases or compares text one char at a time through ascii_lower.
 */
#include "orlix/core/ascii_case.h"

#include <algorithm>

namespace orlix::text {

std::string to_ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The size check must come first: std::equal reads a.size() chars from b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace orlix::text
