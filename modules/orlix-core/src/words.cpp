#include "orlix/core/words.h"

#include <cstdint>

#include "unicode_alnum.h"

namespace orlix::text {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point starting at `pos` and advances `pos` past it. An invalid sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a value above U+10FFFF) yields kInvalid
// and advances by one byte, so decoding resumes at the next byte.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kInvalid;
  }
  if (pos + length > s.size()) {
    ++pos;
    return kInvalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += length;
  return cp;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return c != kInvalid && is_unicode_alnum(c);
}

std::vector<std::string_view> split_words(std::string_view utf8) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t at = pos;
    const bool in_word = is_alphanumeric(next_code_point(utf8, pos));
    if (in_word && start == std::string_view::npos) start = at;
    if (!in_word && start != std::string_view::npos) {
      words.push_back(utf8.substr(start, at - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) words.push_back(utf8.substr(start));
  return words;
}

std::string_view trim_white_space(std::string_view utf8) {
  std::size_t begin = utf8.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t at = pos;
    if (!is_white_space(next_code_point(utf8, pos))) {
      if (begin == utf8.size()) begin = at;
      end = pos;
    }
  }
  if (begin >= end) return utf8.substr(0, 0);
  return utf8.substr(begin, end - begin);
}

std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) next_code_point(utf8, pos);
  return count;
}

}  // namespace orlix::text
