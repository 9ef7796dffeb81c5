// Splitting and trimming texts the way several commands need it: setting lists, dictated lists, words of a
// request. "White space" is the Unicode White_Space property; results keep the order of the text. Functions
// returning string_view give slices of their input, valid while it is.
//   split_vocabulary_terms(" alpha, beta;;gamma\n")   -> {"alpha", "beta", "gamma"}
//   split_list_items("- milk, *eggs*; • bread|")      -> {" milk", "eggs", " bread"}
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::records {

// Pieces between ',', ';' and line feeds, trimmed; empty pieces skipped (the custom vocabulary setting).
std::vector<std::string> split_vocabulary_terms(std::string_view setting);
// The same pieces with A-Z lower-cased; other letters unchanged (the code-switching languages setting).
std::vector<std::string> split_code_switching_languages(std::string_view setting);

// Items of one dictated list line: pieces between ',', ';' and '|', each trimmed, then stripped of '-' at both
// ends, then of '*', then of '•', with no trimming after the stripping; empty items skipped.
std::vector<std::string> split_list_items(std::string_view line);

// Words between white space, stripped at both ends of ASCII punctuation and of « » ’ “ ” (not ‘); words left
// empty are skipped.
std::vector<std::string> punctuation_trimmed_words(std::string_view text);

// Maximal runs of letters and numbers (Unicode Alphabetic and Numeric); everything else separates.
std::vector<std::string_view> alphanumeric_tokens(std::string_view text);

// The first `count` characters (code points) of `text`, cut without an ellipsis.
std::string leading_chars(std::string_view text, std::size_t count);

// Words between runs of white space.
std::vector<std::string_view> whitespace_words(std::string_view text);
std::vector<std::string> whitespace_words_owned(std::string_view text);

// Each text trimmed; texts left empty dropped.
std::vector<std::string> trimmed_non_empty_strings(const std::vector<std::string>& texts);

// Each text as "• {text}"; an empty text gives "• ".
std::vector<std::string> bullet_lines(const std::vector<std::string>& texts);

// Whether the text mentions a finite number: some run of digits, ',' and '.' that, stripped of ',' and '.' at
// both ends and with ',' read as a decimal point, is a plain decimal number ("2,5", "3"; not "1.2.3").
bool text_mentions_number(std::string_view text);
// Every such number, in order of appearance ("12,5 kg" -> 12.5, "3." -> 3, "1.000,5" -> none).
std::vector<double> numbers_mentioned(std::string_view text);

// False when `a` is absent; otherwise whether the texts differ once A-Z are lower-cased.
bool differs_ignore_ascii_case(const std::optional<std::string>& a, std::string_view b);

}  // namespace orlix::records
