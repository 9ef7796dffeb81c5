#pragma once

#include <cstdint>

namespace orlix::text {

// The simple lowercase mapping of a code point (itself when it has none), by the Unicode 15.0 tables.
char32_t simple_lowercase(char32_t c);
// The Cased and Case_Ignorable properties, which decide whether a capital sigma ends a word.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

}  // namespace orlix::text
