/*
 * Decides whether a question is written in French, from its letters first and its words second.
 * question_is_french lowercases the text, so the tables hold lowercase forms; one letter from
 * kFrenchLetters settles the matter, otherwise the number of distinct listed French words is
 * weighed against the English ones.
 */
#include "orlix/core/language.h"

#include <algorithm>
#include <set>
#include <string>

#include "orlix/core/lowercase.h"
#include "orlix/core/words.h"

namespace orlix::language {
namespace {

// Spelled without accents, since a word with one returns true through kFrenchLetters before this
// list is consulted.
constexpr std::string_view kFrenchWords[] = {
    "auj", "aujourd", "alors", "apres", "avec", "combien", "comment", "des", "dois", "du", "elle", "ensuite", "est",
    "et", "fais", "fait", "hier", "ils", "la", "le", "les", "ma", "mes", "moi", "mon", "pourquoi", "pris", "quel",
    "quelle", "quelles", "quoi", "reunion", "semaine", "sont", "sur", "tache", "taches",
};

constexpr std::string_view kEnglishWords[] = {
    "did", "do", "does", "after", "how", "last", "my", "next", "on", "the", "this", "today", "was", "what", "when",
    "which", "why", "work", "yesterday",
};

constexpr std::string_view kFrenchLetters[] = {
    "à", "â", "æ", "ç", "é", "è", "ê", "ë", "î", "ï", "ô", "œ", "ù", "û", "ü", "ÿ",
};

static_assert(std::size(kFrenchWords) == 37 && std::size(kEnglishWords) == 19 && std::size(kFrenchLetters) == 16);

template <std::size_t N>
int count_present(const std::string_view (&list)[N], const std::set<std::string_view>& words) {
  return static_cast<int>(
      std::count_if(std::begin(list), std::end(list), [&](std::string_view w) { return words.count(w) > 0; }));
}

}  // namespace

bool question_is_french(std::string_view question) {
  const std::string lowered = text::to_lowercase(question);
  for (std::string_view letter : kFrenchLetters) {
    if (lowered.find(letter) != std::string::npos) return true;
  }
  const auto split = text::split_words(lowered);
  // The set makes a repeated word count once.
  const std::set<std::string_view> words(split.begin(), split.end());
  // Only a strict majority counts: "la reunion on" gives 2 against 1 and is French, while a tie,
  // or an empty question with 0 against 0, is not.
  return count_present(kFrenchWords, words) > count_present(kEnglishWords, words);
}

}  // namespace orlix::language
