/*
 * Decides whether a line is a leftover metadata line such as "Tags: x" or "Language: en", and
 * strips a run of such lines from the end of a text. strip_trailing_analytics_lines() splits the
 * text with split_text_lines() and walks backwards, asking is_trailing_analytics_line() about each
 * line that is not blank. That check compares labels with the tables and, for labels that also
 * occur in ordinary prose, lets the value decide. A matching line in the middle of the text stays
 * as long as real content follows it.
 */
#include "orlix/ai/text_cleanup.h"

#include <algorithm>
#include <array>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"
#include "text_lines.h"

namespace orlix::ai::text_cleanup {
namespace {

// Labels that make a line an artefact whether they stand alone or before a colon with any value.
constexpr std::array<std::string_view, 11> kArtefactKeys = {
    "tag",           "tags",          "meta",           "metadata",        "analytics", "telemetry",
    "content type",  "content_type",  "detected mode",  "detected_mode",   "data collection"};

// Labels that are artefacts only on their own, written as the model writes them.
constexpr std::array<std::string_view, 4> kArtefactOnlyLabels = {
    "data collection enabled", "data collection disabled", "data collection: enabled",
    "data collection: disabled"};

// Values that say a subject or recipient is missing.
constexpr std::array<std::string_view, 8> kEmptyValues = {"", "-", "na", "n/a", "null", "none", "(null)", "<null>"};

// Exact, case-sensitive comparison, so the tables hold lowercase entries and the caller lowercases
// its text first.
template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), text) != set.end();
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// One or more digits at `pos`; advances past them.
bool skip_digits(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < s.size() && is_ascii_digit(s[pos])) ++pos;
  return pos > start;
}

// A whole decimal floating-point number: sign, digits with an optional fraction (one side of the point may be
// empty, not both), an optional exponent; or inf, infinity, nan in any letter case.
bool is_float_text(std::string_view s) {
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  // Only the word forms are looked up in `rest`; the digit scan below goes on in `s` from the same
  // `pos`, just after the sign.
  const std::string_view rest = s.substr(pos);
  if (text::equals_ignoring_ascii_case(rest, "inf") || text::equals_ignoring_ascii_case(rest, "infinity") ||
      text::equals_ignoring_ascii_case(rest, "nan")) {
    return true;
  }
  const bool whole = skip_digits(s, pos);
  bool fraction = false;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    fraction = skip_digits(s, pos);
  }
  // "5.", ".5" and "5.25" pass here; "." and a lone sign have no digits on either side and fail.
  if (!whole && !fraction) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    // An exponent mark needs digits after it: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
    if (!skip_digits(s, pos)) return false;
  }
  // Anything left over rejects the text, so "0.9 high" is not a number.
  return pos == s.size();
}

}  // namespace

// Two lowercase letters, optionally followed by a dash and two letters of either case: "en" and
// "en-US" pass, "EN", "eng", "en-" and "en-USA" do not.
bool is_language_code_value(std::string_view value) {
  if (value.empty() || value.size() > 8) return false;
  const std::size_t dash = value.find('-');
  const std::string_view language = value.substr(0, dash);
  if (language.size() != 2 || !std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return false;
  }
  if (dash == std::string_view::npos) return true;
  const std::string_view region = value.substr(dash + 1);
  return region.size() == 2 && is_ascii_letter(region[0]) && is_ascii_letter(region[1]);
}

// Trailing percent signs are dropped before the number check, so "95%" is tested as "95". A value
// of percent signs alone ends up empty and is refused, as is "95 %", whose space remains.
bool is_confidence_value(std::string_view value) {
  while (!value.empty() && value.back() == '%') value.remove_suffix(1);
  return !value.empty() && is_float_text(value);
}

bool is_trailing_analytics_line(std::string_view line) {
  const std::string_view trimmed = text::trim_white_space(line);
  if (trimmed.empty()) return false;
  // `rest`, `key` and `value` below are views into this string, so it has to live until the
  // function returns.
  const std::string lowered = text::to_ascii_lowercase(trimmed);
  std::string_view rest = lowered;
  if (rest.size() > 1 && (rest.starts_with("- ") || rest.starts_with("* "))) {
    rest.remove_prefix(2);
  } else if (rest.starts_with("\u2022 ")) {
    // The bullet takes three bytes in UTF-8 and the space one, hence four.
    rest.remove_prefix(4);
  }
  if (is_one_of(rest, kArtefactKeys) || is_one_of(rest, kArtefactOnlyLabels)) return true;

  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view key = text::trim_white_space(rest.substr(0, colon));
  const std::string_view value = text::trim_white_space(rest.substr(colon + 1));
  if (is_one_of(key, kArtefactKeys)) return true;
  // These labels can begin a genuine line, so the value decides: "Subject: N/A" is an artefact,
  // "Subject: Budget" is content.
  if (key == "subject" || key == "recipient") return is_one_of(value, kEmptyValues);
  if (key == "language") return is_language_code_value(value);
  if (key == "confidence") return is_confidence_value(value);
  return false;
}

std::string strip_trailing_analytics_lines(std::string_view text) {
  const std::vector<std::string_view> lines = split_text_lines(text);
  if (lines.empty()) return std::string(text);
  const std::string_view last = lines.back();
  // Without an artefact on the last line the text goes back byte for byte, not even trimmed. That
  // includes a text whose last line is blank.
  if (text::is_blank(last) || !is_trailing_analytics_line(last)) return std::string(text);

  // Blank lines between artefacts go with them: for "Hello", "", "Tags: a", "Language: en" the
  // count falls from 3 to 1 and only "Hello" stays.
  std::size_t kept = lines.size() - 1;  // lines [0, kept) stay
  while (kept > 0 && (text::is_blank(lines[kept - 1]) || is_trailing_analytics_line(lines[kept - 1]))) --kept;

  std::string joined;
  for (std::size_t i = 0; i < kept; ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  const std::string_view stripped = text::trim_white_space(joined);
  // When every line was an artefact nothing would be left, so the whole original text is returned
  // trimmed instead of an empty string.
  if (!stripped.empty()) return std::string(stripped);
  return std::string(text::trim_white_space(text));
}

}  // namespace orlix::ai::text_cleanup
