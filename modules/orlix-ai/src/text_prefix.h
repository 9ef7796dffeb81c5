// The short local titles and summaries built from a transcript when the language model's cannot be had.
#pragma once

#include <cstddef>
#include <string_view>

#include "orlix/core/utf8.h"

namespace orlix::ai {

// The first `count` characters (code points) of `text`; a character is never cut in half.
using text::utf8::first_chars;

// The text before the first line feed, without the carriage return just before that line feed. Not trimmed.
inline std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() < text.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace orlix::ai
