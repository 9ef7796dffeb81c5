// The matching form in which every phrase and word list of Ask is written, and the character-bounded cut used
// throughout Ask.
//   normalize_match_text("Qu'est-ce que j'ai fait AUJOURD'HUI ?") -> "qu est ce que j ai fait aujourd hui"
//   padded_match_text("Et hier ?")                                   -> " et hier "
//   truncate_chars("abcdef", 4)                                      -> "abc…"
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlix::ask {

// Lower-case words of letters and digits joined by single spaces. The French accented vowels and the cedilla
// (À Â Ä Ç È É Ê Ë Î Ï Ô Ö Ù Û Ü in both cases) fold to plain letters; no other letter is folded. Every other
// character that is neither an ASCII letter or digit nor a letter or digit above U+00A9 breaks words.
std::string normalize_match_text(std::string_view text);

// The matching form with one space before and after, so that entries written " like this " match whole words.
std::string padded_match_text(std::string_view text);


// `text` when it has at most `max_chars` code points; otherwise its first `max_chars` - 1 code points and "…".
// A limit of 0 gives "…" alone.
std::string truncate_chars(std::string_view text, std::size_t max_chars);

}  // namespace orlix::ask
