/*
 * Splits UTF-8 text into runs of letters and digits and counts its code points; the words are
 * views into the caller's text.
 */
#include "orlix/core/words.h"

#include <cstdint>

#include "orlix/core/utf8.h"
#include "unicode_alnum.h"

namespace orlix::text {
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // An undecodable sequence is ruled out before the table lookup, so it ends a word.
  return c != utf8::kInvalid && is_unicode_alnum(c);
}

std::vector<std::string_view> split_words(std::string_view utf8) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t at = pos;
    const bool in_word = is_alphanumeric(utf8::next(utf8, pos));
    if (in_word && start == std::string_view::npos) start = at;
    if (!in_word && start != std::string_view::npos) {
      words.push_back(utf8.substr(start, at - start));
      start = std::string_view::npos;
    }
  }
  // A word reaching the end of the text has no separator to close it.
  if (start != std::string_view::npos) words.push_back(utf8.substr(start));
  return words;
}

// Counts decoding steps, so malformed input adds to the count too.
std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) utf8::next(utf8, pos);
  return count;
}

}  // namespace orlix::text
