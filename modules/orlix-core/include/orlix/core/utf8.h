// UTF-8 as the core checks, decodes and repairs it. Well-formed means RFC 3629: no stray continuation byte,
// no truncated or overlong sequence, no surrogate (U+D800..U+DFFF), nothing above U+10FFFF.
//   utf8::is_valid("caf\xC3\xA9")         -> true;  utf8::is_valid("\xC0\xAF") -> false (an overlong "/")
//   for (std::size_t pos = 0; pos < s.size();) { const char32_t c = utf8::next(s, pos); ... }
//   utf8::replace_invalid("a\xFFz")       -> "a\xEF\xBF\xBDz" (U+FFFD)
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::text::utf8 {

// Returned for a byte that does not start a well-formed sequence; never a real code point.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// True when `text` is well-formed UTF-8 (see above). The empty text is.
bool is_valid(std::string_view text);

// `text` with every byte that does not belong to a well-formed sequence replaced by U+FFFD (one replacement
// per byte), the well-formed sequences kept as they are: how paths and other OS bytes become text.
std::string replace_invalid(std::string_view text);

// Decodes the code point starting at `pos` and advances `pos` past it. An invalid sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a value above U+10FFFF) yields kInvalid
// and advances by one byte, so decoding resumes at the next byte.
inline char32_t next(std::string_view s, std::size_t& pos) {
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

// Appends the UTF-8 form of a code point; `cp` must be at most U+10FFFF and not a surrogate.
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The first `count` code points of `text` (as `next` decodes them); a character is never cut in half.
inline std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) next(text, pos);
  return text.substr(0, pos);
}

}  // namespace orlix::text::utf8
