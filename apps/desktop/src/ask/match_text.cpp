#include "ask/match_text.h"

#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/words.h"

namespace orlix::ask {
namespace {

// The French letters that fold, as their plain lower-case letter; 0 for every other code point.
char folded_french_letter(char32_t c) {
  switch (c) {
    case U'\u00C0': case U'\u00C2': case U'\u00C4': case U'\u00E0': case U'\u00E2': case U'\u00E4':
      return 'a';
    case U'\u00C7': case U'\u00E7':
      return 'c';
    case U'\u00C8': case U'\u00C9': case U'\u00CA': case U'\u00CB':
    case U'\u00E8': case U'\u00E9': case U'\u00EA': case U'\u00EB':
      return 'e';
    case U'\u00CE': case U'\u00CF': case U'\u00EE': case U'\u00EF':
      return 'i';
    case U'\u00D4': case U'\u00D6': case U'\u00F4': case U'\u00F6':
      return 'o';
    case U'\u00D9': case U'\u00DB': case U'\u00DC': case U'\u00F9': case U'\u00FB': case U'\u00FC':
      return 'u';
    default:
      return 0;
  }
}

// Letters and digits stay. Between U+0080 and U+00A9 nothing is a letter or digit, and between U+00AA and
// U+00B1 only "ª" is (a letter), so "alphanumeric above U+007F" is the whole rule.
bool stays_in_match_text(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return c != text::utf8::kInvalid && text::is_alphanumeric(c);
}

}  // namespace

std::string normalize_match_text(std::string_view input) {
  std::string kept;
  kept.reserve(input.size());
  for (std::size_t pos = 0; pos < input.size();) {
    const char32_t c = text::utf8::next(input, pos);
    if (const char plain = folded_french_letter(c)) {
      kept += plain;
    } else if (stays_in_match_text(c)) {
      text::utf8::append(kept, c);
    } else {
      kept += ' ';
    }
  }
  // Lower-casing never produces an ASCII space, so the only word breaks are the spaces written above.
  const std::string lowered = text::to_lowercase(kept);
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (lowered[i] == ' ') {
      continue;
    }
    if (!out.empty() && lowered[i - 1] == ' ') {
      out += ' ';
    }
    out += lowered[i];
  }
  return out;
}

std::string padded_match_text(std::string_view text) {
  return " " + normalize_match_text(text) + " ";
}


std::string truncate_chars(std::string_view text, std::size_t max_chars) {
  std::size_t count = 0;
  std::size_t cut = text.size();
  for (std::size_t pos = 0; pos < text.size();) {
    if (max_chars > 0 && count == max_chars - 1) {
      cut = pos;
    }
    text::utf8::next(text, pos);
    ++count;
  }
  if (count <= max_chars) {
    return std::string(text);
  }
  return std::string(text.substr(0, max_chars == 0 ? 0 : cut)) + "\u2026";
}

}  // namespace orlix::ask
