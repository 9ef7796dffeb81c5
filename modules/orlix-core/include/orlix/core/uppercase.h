// Full Unicode uppercasing of one code point, as title-casing a word's first letter needs it: the Unicode 15.0
// uppercase mapping including the unconditional special cases that expand to several code points. No locale
// rules (no Turkish dotted I).
//   append_uppercase(out, U'é') appends "É";  append_uppercase(out, U'ß') appends "SS";  'ŉ' gives "ʼN".
// Pure functions; safe on any thread.
#pragma once

#include <string>

namespace orlix::text {

// Appends the uppercase form of `c` to `out` as UTF-8; `c` itself when it has none. `c` must be a code point
// (at most U+10FFFF, not a surrogate).
void append_uppercase(std::string& out, char32_t c);

// The uppercase form of `c` as UTF-8 (one to three code points).
std::string uppercase_of(char32_t c);

}  // namespace orlix::text
