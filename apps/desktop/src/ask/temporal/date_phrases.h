// The words of a question that name a period: its normal form, phrase tests, month names, day numbers and
// years. Every function but normalize_temporal_text expects text already in that normal form and works on its
// tokens (maximal runs of letters and digits), so hyphens, apostrophes and spaces between words are alike.
//   normalize_temporal_text("Aujourd’hui, Février")    -> "aujourd'hui, fevrier"
//   contains_phrase("c'etait avant-hier ?", "avant hier") -> true;  contains_phrase("hierarchie", "hier") -> false
//   find_day_near_month("le 3rd of may", 5)             -> 3
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::ask::temporal {

// Full Unicode lower-casing, "’" made "'", and é è ê ë, à â ä, ô ö, ù û ü, î ï folded to their plain vowel.
// Nothing else changes ("ç" stays).
std::string normalize_temporal_text(std::string_view text);

// True when the tokens of `phrase` occur as consecutive tokens of `text`, each equal byte for byte. A phrase
// without tokens never matches. The phrase is not normalised.
bool contains_phrase(std::string_view text, std::string_view phrase);

// The month 1..12 a whole token names in French or English ("fevrier", "march"); no abbreviations.
std::optional<unsigned> month_from_name(std::string_view token);

// The month of the first token that names one. "may" counts only after "in", "for", "from", "since", "until",
// "after", "during" or "before", or before a year (find_year's rule), so "you may want" names no month.
std::optional<unsigned> find_month(std::string_view text);

// The value of the token's leading ASCII digits when it is 1..31 ("12th" -> 12, "1er" -> 1); none otherwise.
std::optional<unsigned> parse_day_token(std::string_view token);

// The day written next to a token naming `month` ("may" included unconditionally), trying for each such token
// from the left: "12 mars", "march 12", "3rd of may" / "3 de mars", "march the 12th" / "mars le 12".
std::optional<unsigned> find_day_near_month(std::string_view text, unsigned month);

// The first token of exactly four ASCII digits whose value is 1900..2200.
std::optional<int> find_year(std::string_view text);

// The day of the first "le", "du" or "the" followed by a day token ("le 12", "du 3", "on the 5th").
std::optional<unsigned> find_article_day(std::string_view text);

}  // namespace orlix::ask::temporal
