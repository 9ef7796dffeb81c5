// Jaro-Winkler similarity over Unicode code points, as the workout parser and the exercise catalogue score
// exercise names: 1.0 for two empty texts, 0.0 when only one is empty; the Jaro similarity (match window half
// the longer length minus one) plus, when it exceeds 0.7, 0.1 times the common prefix (at most 4 code points)
// times what is missing to 1. Invalid UTF-8 bytes count as one code point each.
//   jaro_winkler("martha", "marhta") -> 0.9611...
#pragma once

#include <string_view>

namespace orlix::fitness {

double jaro_winkler(std::string_view a, std::string_view b);

}  // namespace orlix::fitness
