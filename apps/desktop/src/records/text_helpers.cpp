/*
 * Cuts texts into pieces, words and numbers for the record commands. The cutting works on bytes of
 * UTF-8: separators are ASCII, which cannot occur inside a longer character, and longer marks are
 * removed whole. The helpers at the top do the shared trimming and stripping, and the public
 * functions add their own separators and marks. Numbers are found by one scanner, on which the
 * yes-or-no question about them also rests.
 */
#include "records/text_helpers.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "orlix/core/ascii_case.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::records {
namespace {

// The pieces of `text` between any of the single-byte `separators`, trimmed, empty ones skipped.
std::vector<std::string> trimmed_pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(separators, start);
    // For the last piece end is npos, and substr cuts the resulting huge length down to the rest
    // of the text. A separator at the very end leaves start equal to the size, which substr
    // accepts and answers with an empty piece.
    const std::string_view piece = text::trim_white_space(text.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// Removes repeated marks, so "--a-" gives "a". The mark must not be empty, or the loops would not
// end.
std::string_view strip_both_ends(std::string_view s, std::string_view mark) {
  while (s.starts_with(mark)) s.remove_prefix(mark.size());
  while (s.ends_with(mark)) s.remove_suffix(mark.size());
  return s;
}

bool is_ascii_punctuation(unsigned char c) {
  // The bytes of non-ASCII characters lie above 0x7E, so none of these ranges can match part of
  // one.
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// The length of the punctuation mark that `s` starts with (or ends with, `at_end`), 0 when none.
std::size_t punctuation_length(std::string_view s, bool at_end) {
  // front() and back() below need at least one byte. The zero also ends the loops of the caller
  // once a word is used up.
  if (s.empty()) return 0;
  if (is_ascii_punctuation(static_cast<unsigned char>(at_end ? s.back() : s.front()))) return 1;
  // These marks take two or three bytes each in UTF-8, so the caller must remove the returned
  // length and not a single byte.
  static constexpr std::string_view kMarks[] = {"\u00ab", "\u00bb", "\u2019", "\u201c", "\u201d"};
  for (std::string_view mark : kMarks) {
    if (at_end ? s.ends_with(mark) : s.starts_with(mark)) return mark.size();
  }
  return 0;
}

}  // namespace

std::vector<std::string> split_vocabulary_terms(std::string_view setting) { return trimmed_pieces(setting, ",\n;"); }

std::vector<std::string> split_code_switching_languages(std::string_view setting) {
  std::vector<std::string> terms = split_vocabulary_terms(setting);
  for (std::string& term : terms) {
    // Works byte by byte, which leaves the bytes of non-ASCII letters as they are.
    for (char& c : term) c = text::ascii_lower(c);
  }
  return terms;
}

std::vector<std::string> split_list_items(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find_first_of(",;|", start);
    std::string_view item = text::trim_white_space(line.substr(start, end - start));
    // The innermost call runs first, so the order is dash, asterisk, bullet. "- milk" becomes "
    // milk" and keeps its space.
    item = strip_both_ends(strip_both_ends(strip_both_ends(item, "-"), "*"), "\u2022");
    if (!item.empty()) out.emplace_back(item);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::vector<std::string> punctuation_trimmed_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view word : text::split_white_space(text)) {
    while (std::size_t n = punctuation_length(word, false)) word.remove_prefix(n);
    while (std::size_t n = punctuation_length(word, true)) word.remove_suffix(n);
    if (!word.empty()) out.emplace_back(word);
  }
  return out;
}

std::vector<std::string_view> alphanumeric_tokens(std::string_view text) { return text::split_words(text); }

std::vector<std::string_view> whitespace_words(std::string_view text) { return text::split_white_space(text); }

std::vector<std::string> whitespace_words_owned(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view word : text::split_white_space(text)) out.emplace_back(word);
  return out;
}

std::vector<std::string> trimmed_non_empty_strings(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    const std::string_view trimmed = text::trim_white_space(t);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

std::vector<std::string> bullet_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  // Blank texts are kept, so the result has exactly as many entries as the input.
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back("\u2022 " + t);
  return out;
}

// Takes runs of digits, commas and points one at a time. In "82,5 kg" the run "82,5" becomes
// "82.5" and gives 82.5; in "1.000,50" the run becomes "1.000.50", has two points and is skipped
// whole.
std::vector<double> numbers_mentioned(std::string_view text) {
  const auto is_number_char = [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; };
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_number_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_number_char(text[end])) ++end;
    std::string_view piece = text.substr(i, end - i);
    // Moves on before the run is judged, so the continue statements below cannot leave the scan on
    // the same run.
    i = end;
    while (!piece.empty() && (piece.front() == ',' || piece.front() == '.')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ',' || piece.back() == '.')) piece.remove_suffix(1);
    if (piece.empty()) continue;
    // A copy is needed because the commas are replaced in place and the input is a read-only view.
    std::string number(piece);
    std::size_t points = 0;
    for (char& c : number) {
      if (c == ',') c = '.';
      if (c == '.') ++points;
    }
    // Digits with at most one point, which after the stripping sits between digits: plain decimal syntax,
    // read the same whatever the process locale's decimal separator.
    if (points > 1) continue;
    double value = 0;
    const auto [end_of_number, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number too large for a double makes from_chars report an error, and the run is left out
    // rather than given as infinity.
    if (ec == std::errc() && end_of_number == number.data() + number.size() && std::isfinite(value)) {
      numbers.push_back(value);
    }
  }
  return numbers;
}

std::string leading_chars(std::string_view text, std::size_t count) {
  return std::string(text::utf8::first_chars(text, count));
}

bool text_mentions_number(std::string_view text) { return !numbers_mentioned(text).empty(); }

bool differs_ignore_ascii_case(const std::optional<std::string>& a, std::string_view b) {
  // The test of a comes first, so *a is not read when the text is absent.
  return a && !text::equals_ignoring_ascii_case(*a, b);
}

}  // namespace orlix::records
