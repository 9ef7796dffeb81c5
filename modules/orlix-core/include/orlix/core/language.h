// Which language a user's question is in, French or English, so that fixed answers and messages can be
// given in the same language.
//   question_is_french("Qu'est-ce que j'ai fait hier ?") -> true
//   question_is_french("What did I do yesterday?")       -> false
// Pure function of the text; safe on any thread.
#pragma once

#include <string_view>

namespace orlix::language {

// True for French. A question holding a French accented letter (à, â, æ, ç, é, è, ê, ë, î, ï, ô, œ, ù, û,
// ü, ÿ, in either case) is French; otherwise its distinct words are counted against a list of common French
// words and one of common English words, and French must win outright: a tie, or no listed word at all
// (an empty question included), is English.
bool question_is_french(std::string_view question);

}  // namespace orlix::language
