/*
 * Trims, splits and collapses text at white space, with Unicode versions that decode UTF-8 and
 * ASCII versions that compare bytes. Returned views point into the caller's text, which must
 * outlive them.
 */
#include "orlix/core/white_space.h"

#include "orlix/core/utf8.h"
#include "unicode_white_space.h"

namespace orlix::text {
namespace {

constexpr std::string_view kAsciiBlanks = " \t\n\r\f\v";

}  // namespace

std::string_view trim_white_space(std::string_view utf8) {
  // The text size stands for "nothing found yet". `end` moves past each code point that is not
  // white space, so trailing blanks drop out: " a b " gives begin 1, end 4.
  std::size_t begin = utf8.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t at = pos;
    if (!is_white_space(utf8::next(utf8, pos))) {
      if (begin == utf8.size()) begin = at;
      end = pos;
    }
  }
  if (begin >= end) return utf8.substr(0, 0);
  return utf8.substr(begin, end - begin);
}

bool is_blank(std::string_view utf8) { return trim_white_space(utf8).empty(); }

std::string_view trim_ascii_white_space(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kAsciiBlanks);
  if (first == std::string_view::npos) return text.substr(0, 0);
  // The last search cannot fail, since the first one found a character.
  return text.substr(first, text.find_last_not_of(kAsciiBlanks) - first + 1);
}

bool is_ascii_blank(std::string_view text) { return text.find_first_not_of(kAsciiBlanks) == std::string_view::npos; }

std::vector<std::string_view> split_white_space(std::string_view utf8) {
  std::vector<std::string_view> pieces;
  // npos means no piece is open, so runs of blanks and blanks at the edges yield no empty pieces.
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t at = pos;
    const bool space = is_white_space(utf8::next(utf8, pos));
    if (!space && start == std::string_view::npos) start = at;
    if (space && start != std::string_view::npos) {
      pieces.push_back(utf8.substr(start, at - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) pieces.push_back(utf8.substr(start));
  return pieces;
}

// Absent and all-blank input both give nullopt; otherwise the result owns its text.
std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*utf8);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string collapse_white_space(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::string_view piece : split_white_space(utf8)) {
    // Separators go only between pieces, so the result never outgrows the reserved size.
    if (!out.empty()) out += ' ';
    out.append(piece);
  }
  return out;
}

}  // namespace orlix::text
