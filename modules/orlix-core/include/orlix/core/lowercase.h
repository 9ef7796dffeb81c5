// Full Unicode lowercasing, as the name lookups, the custom vocabulary and the question classifiers compare
// texts: every code point takes its Unicode 15.0 lowercase mapping, "İ" (U+0130) becomes "i̇" (two code
// points), and a capital sigma becomes the final "ς" when it ends a word (a cased letter before it, none
// after it, case-ignorable characters such as apostrophes skipped) and "σ" otherwise. No locale rules.
//   to_lowercase("ÉTÉ ΟΔΟΣ") -> "été οδος" with a final sigma
// Pure function; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::text {

// The lowercase form of UTF-8 text. Bytes that are not valid UTF-8 are copied unchanged.
std::string to_lowercase(std::string_view utf8);

}  // namespace orlix::text
