// Words of free text, as the search-query, vocabulary and question helpers split it: a word is a maximal run of
// alphanumeric characters, and every other character (spaces, punctuation, apostrophes, hyphens, underscores,
// symbols) separates words and is dropped.
//   split_words("snake_case e-mail") -> {"snake", "case", "e", "mail"}
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orlix::text {

// An ASCII letter or digit, or a code point with the Unicode Alphabetic property or in a numeric category
// (Nd, Nl, No), by the Unicode 15.0 tables.
bool is_alphanumeric(char32_t c);

// The words of `utf8` in input order, as views into it, keeping their case. Bytes that are not valid UTF-8
// separate words like punctuation does.
std::vector<std::string_view> split_words(std::string_view utf8);

// The number of code points in valid UTF-8 text (each byte of an invalid sequence counts as one).
std::size_t count_code_points(std::string_view utf8);

}  // namespace orlix::text
