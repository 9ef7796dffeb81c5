#pragma once

namespace orlix::text {

// Whether a code point of U+0080 and above is Alphabetic or numeric (Nd, Nl, No) in Unicode 15.0.
bool is_unicode_alnum(char32_t c);

}  // namespace orlix::text
