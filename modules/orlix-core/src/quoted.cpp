/*
 * Renders text with its control characters and backslashes as visible escapes; quoted also wraps
 * it in double quotes. Bytes outside the escaped cases are copied as they are, so other UTF-8
 * sequences pass through whole.
 */
#include "orlix/core/quoted.h"

#include <fmt/format.h>

namespace orlix::text {

std::string escape_controls(std::string_view text, QuoteEscapes quotes) {
  const bool in_quotes = quotes == QuoteEscapes::InQuotes;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '"':
        out += in_quotes ? "\\\"" : "\"";
        continue;
      case '\0':
        if (in_quotes) {
          out += "\\0";
          continue;
        }
        break;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // A C1 control in UTF-8: U+009B, for one, starts a control sequence in some terminals.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quoted(std::string_view text) { return '"' + escape_controls(text, QuoteEscapes::InQuotes) + '"'; }

}  // namespace orlix::text
