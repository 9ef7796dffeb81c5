/*
 * Turns free text into a comparable form and reads months, days and years from it token by token.
 * Month names and cue words are stored lower-case and without accents, so text must be normalised
 * before the searches see it. The finders scan from the left and return the first acceptable
 * token, passing over those that fail their rule. Day and year parsing share no range, which lets
 * a year beside a month be refused as a day.
 */
#include "ask/temporal/date_phrases.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "records/text_helpers.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"

namespace orlix::ask::temporal {
namespace {

using Tokens = std::vector<std::string_view>;

// The plain vowel of the accented lower-case vowels that fold; 0 for anything else.
char folded_vowel(char32_t c) {
  switch (c) {
    case U'é': case U'è': case U'ê': case U'ë':
      return 'e';
    case U'à': case U'â': case U'ä':
      return 'a';
    case U'ô': case U'ö':
      return 'o';
    case U'ù': case U'û': case U'ü':
      return 'u';
    case U'î': case U'ï':
      return 'i';
    default:
      return 0;
  }
}

bool is_one_of(std::string_view token, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), token) != words.end();
}

// Four digits exactly, so the sum cannot overflow; "1899" and "2201" fall just outside the range.
std::optional<int> year_from_token(std::string_view token) {
  if (token.size() != 4) return std::nullopt;
  int value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1900 || value > 2200) return std::nullopt;
  return value;
}

constexpr std::array<std::string_view, 8> kMayCues = {"in",    "for",    "from",   "since",
                                                      "until", "after",  "during", "before"};

}  // namespace

std::string normalize_temporal_text(std::string_view text) {
  // Lower-casing comes first because the folding table lists only lower-case vowels: "É" becomes
  // "é" and then "e".
  const std::string lowered = text::to_lowercase(text);
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t pos = 0; pos < lowered.size();) {
    const std::size_t start = pos;
    const char32_t c = text::utf8::next(lowered, pos);
    if (c == U'\u2019') {
      out += '\'';
    } else if (const char vowel = folded_vowel(c)) {
      out += vowel;
    } else {
      // Copies the character's original bytes, so multi-byte characters that do not fold pass
      // through whole.
      out.append(lowered, start, pos - start);
    }
  }
  return out;
}

bool contains_phrase(std::string_view text, std::string_view phrase) {
  const Tokens needle = records::alphanumeric_tokens(phrase);
  // std::search finds an empty needle at once, so without this test a phrase of punctuation alone
  // would match a text that has tokens.
  if (needle.empty()) return false;
  const Tokens haystack = records::alphanumeric_tokens(text);
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::optional<unsigned> month_from_name(std::string_view token) {
  static constexpr std::array<std::array<std::string_view, 2>, 12> kMonths = {{
      {"janvier", "january"},
      {"fevrier", "february"},
      {"mars", "march"},
      {"avril", "april"},
      {"mai", "may"},
      {"juin", "june"},
      {"juillet", "july"},
      {"aout", "august"},
      {"septembre", "september"},
      {"octobre", "october"},
      {"novembre", "november"},
      {"decembre", "december"},
  }};
  // The row gives the month: "mars" is in row 2, so the result is 3.
  for (unsigned i = 0; i < kMonths.size(); ++i) {
    if (is_one_of(token, kMonths[i])) return i + 1;
  }
  return std::nullopt;
}

std::optional<unsigned> find_month(std::string_view text) {
  const Tokens tokens = records::alphanumeric_tokens(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::optional<unsigned> month = month_from_name(tokens[i]);
    if (!month) continue;
    if (tokens[i] == "may") {
      // "may" is mostly the verb: it names the month only with a cue before it or a year after it.
      const bool cue_before = i > 0 && is_one_of(tokens[i - 1], kMayCues);
      const bool year_after = i + 1 < tokens.size() && year_from_token(tokens[i + 1]);
      // Skips this "may" but keeps scanning: "may i see march" still gives 3.
      if (!cue_before && !year_after) continue;
    }
    return month;
  }
  return std::nullopt;
}

std::optional<unsigned> parse_day_token(std::string_view token) {
  unsigned value = 0;
  std::size_t digits = 0;
  // Stops at the first character that is not a digit, so suffixes are ignored. "2024" is refused
  // at 202, which is above 31.
  while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(token[digits] - '0');
    if (value > 31) return std::nullopt;  // also keeps a long run of digits from overflowing
    ++digits;
  }
  // Refuses a token that starts with no digit, and also "0" or "00".
  if (digits == 0 || value < 1) return std::nullopt;
  return value;
}

std::optional<unsigned> find_day_near_month(std::string_view text, unsigned month) {
  const Tokens tokens = records::alphanumeric_tokens(text);
  const auto day_at = [&](std::size_t i) { return parse_day_token(tokens[i]); };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A token that names no month gives an empty optional, which never equals a month number, so
    // it is skipped too.
    if (month_from_name(tokens[i]) != month) continue;
    // The token before the month is tried first: "12 mars 15" gives 12. In "mars 2024" the
    // following token is no day, so the search goes on.
    if (i >= 1) {
      if (auto day = day_at(i - 1)) return day;
    }
    if (i + 1 < tokens.size()) {
      if (auto day = day_at(i + 1)) return day;
    }
    // Reached when neither neighbour is a day. In "3rd of may" the token before the month is "of",
    // so the day is read two places back.
    if (i >= 2 && (tokens[i - 1] == "of" || tokens[i - 1] == "de" || tokens[i - 1] == "du")) {
      if (auto day = day_at(i - 2)) return day;
    }
    if (i + 2 < tokens.size() && (tokens[i + 1] == "le" || tokens[i + 1] == "the")) {
      if (auto day = day_at(i + 2)) return day;
    }
  }
  return std::nullopt;
}

std::optional<int> find_year(std::string_view text) {
  for (const std::string_view token : records::alphanumeric_tokens(text)) {
    // Other numbers are passed over: in "12 mars 2024" the token "12" has the wrong length and
    // "2024" is returned.
    if (auto year = year_from_token(token)) return year;
  }
  return std::nullopt;
}

std::optional<unsigned> find_article_day(std::string_view text) {
  const Tokens tokens = records::alphanumeric_tokens(text);
  // The bound leaves room for the token after the article. An article without a day does not end
  // the search: "du projet le 12" gives 12.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] != "le" && tokens[i] != "du" && tokens[i] != "the") continue;
    if (auto day = parse_day_token(tokens[i + 1])) return day;
  }
  return std::nullopt;
}

}  // namespace orlix::ask::temporal
