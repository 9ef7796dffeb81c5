// Jaro-Winkler similarity over Unicode code points, as the workout parser and the exercise catalogue score
// exercise names: 1.0 for two empty texts, 0.0 when only one is empty; the Jaro similarity (match window half
// the longer length minus one) plus, when it exceeds 0.7, 0.1 times the common prefix (at most 4 code points)
// times what is missing to 1. Invalid UTF-8 bytes count as one code point each.
//   jaro_winkler("martha", "marhta") -> 0.9611...
#pragma once

#include <cstddef>
#include <string_view>

namespace orlix::fitness {

double jaro_winkler(std::string_view a, std::string_view b);

// Whether texts of `a_chars` and `b_chars` code points can score above 0.7: not when one is more than ten
// times as long as the other, since the Jaro similarity is at most (shorter / longer + 2) / 3. Lets a caller
// that accepts only higher scores skip a long text without reading it.
constexpr bool may_score_above_0_7(std::size_t a_chars, std::size_t b_chars) {
  const std::size_t shorter = a_chars < b_chars ? a_chars : b_chars;
  const std::size_t longer = a_chars < b_chars ? b_chars : a_chars;
  return longer <= 10 * shorter;
}

}  // namespace orlix::fitness
