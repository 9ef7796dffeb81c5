/*
 * Decides from wording alone whether a question follows up on something just cited. The question
 * is trimmed, lowercased, stripped of common accents and split into words, then tested against
 * fixed French and English lists until one rule matches. Some rules compare the whole question,
 * others only its opening words. List entries therefore have to be in normalised form: one with a
 * capital or a folded accent could never match.
 */
#include "orlix/core/ask_memory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::ask_memory {
namespace {

// Checked before any rule, so it also bounds those that look only at the opening words: a question
// starting with "it" matches at ten words but not at eleven.
constexpr std::size_t kMaxWords = 10;

// Matched against the whole question, so "when" qualifies and "when did it start" does not. An
// accented "où" is compared as "ou".
constexpr std::string_view kExactFollowUps[] = {
    "why", "pourquoi", "when", "quand", "where", "ou", "how many", "combien", "which", "which one", "lequel",
    "laquelle", "when exactly", "when was that", "where exactly", "where was that", "quand exactement",
    "quand etait ce", "ou exactement", "ou etait ce", "how many exactly", "combien exactement", "which one exactly",
    "lequel exactement", "laquelle exactement",
};

// Question words that may follow "c est" or "c etait", and the words allowed after them.
constexpr std::string_view kQuestionWords[] = {
    "ou", "qui", "quoi", "quand", "lequel", "comment", "combien", "pourquoi", "laquelle", "lesquels", "lesquelles",
};
constexpr std::string_view kAfterQuestionWord[] = {
    "ca", "it", "cela", "ceci", "that", "deja", "exactly", "exactement",
};

// Whole questions only: "le premier" matches and "le premier projet" does not, though "et le
// premier projet" passes through continues().
constexpr std::string_view kOrdinalQuestions[] = {
    "the last", "the first", "le premier", "le dernier", "la premiere", "la derniere",
};

// A question holding one of these asks for a section of the cited answer, provided all its words come
// from the section-request vocabulary.
constexpr std::string_view kSectionWords[] = {
    "cle", "cles", "risk", "risks", "next", "point", "points", "suite", "steps", "action", "actions", "detail",
    "details", "risque", "risques", "decision", "decisions", "recommandation", "recommandations", "recommendation",
    "recommendations",
};
// Every entry of kSectionWords must also be here, otherwise a question using it could never
// satisfy asks_for_section().
constexpr std::string_view kSectionRequestWords[] = {
    "action", "actions", "decision", "decisions", "details", "detail", "points", "point", "cles", "cle", "risques",
    "risque", "risks", "risk", "recommandations", "recommandation", "recommendations", "recommendation", "suite",
    "next", "steps", "et", "and", "alors", "les", "des", "la", "le", "quelles", "quels", "quelle", "quel", "what",
    "which", "sont", "a", "faire", "suivre", "retenir", "prises", "pris", "decidees", "decides",
};

// First words that point back at what was just cited.
constexpr std::string_view kPointingWords[] = {
    "ca", "il", "it", "ils", "elle", "that", "celui", "celle",
};

// Compared as plain prefixes of what follows "et"/"and", so "hier" also matches "hierarchie".
constexpr std::string_view kContinuationPhrases[] = {
    "ensuite", "apres", "then", "and then", "next", "what next", "aujourd hui", "hier", "demain", "cette semaine",
    "ce mois", "la semaine derniere", "today", "yesterday", "tomorrow", "this week", "this month", "last week",
    "le premier", "le dernier", "la premiere", "la derniere", "the first", "the last",
};
constexpr std::string_view kContinuationWords[] = {
    "ca", "cela", "ceci", "quoi", "quand", "ou", "pourquoi", "comment", "combien", "lequel", "laquelle", "lesquels",
    "lesquelles", "it", "that", "this", "when", "where", "why", "how", "what", "which", "action", "actions", "decision",
    "decisions", "details", "points", "risques", "risks", "suite", "steps",
};

// Adding or removing an entry in one of these lists needs its count changed here too.
static_assert(std::size(kExactFollowUps) == 25 && std::size(kQuestionWords) == 11 &&
              std::size(kAfterQuestionWord) == 8 && std::size(kOrdinalQuestions) == 6 &&
              std::size(kSectionWords) == 21 && std::size(kSectionRequestWords) == 43 &&
              std::size(kContinuationPhrases) == 24 && std::size(kContinuationWords) == 32);

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// The accented letters a French or English question commonly carries, folded to their base letter. Other
// characters, "œ" and "ÿ" included, stay as they are.
char32_t fold_accent(char32_t c) {
  // Only lowercase letters are listed, so the text must be lowercased first; an "É" would come
  // back unchanged.
  switch (c) {
    case U'à':
    case U'â':
      return U'a';
    case U'ç':
      return U'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
      return U'e';
    case U'î':
    case U'ï':
      return U'i';
    case U'ô':
    case U'ö':
      return U'o';
    case U'ù':
    case U'û':
    case U'ü':
      return U'u';
    default:
      return c;
  }
}

// For example, " Où ça" becomes "ou ca".
std::string normalise(std::string_view question) {
  const std::string lowered = text::to_lowercase(text::trim_white_space(question));
  std::string folded;
  folded.reserve(lowered.size());
  for (std::size_t pos = 0; pos < lowered.size();) {
    const std::size_t at = pos;
    const char32_t c = text::utf8::next(lowered, pos);
    if (c == text::utf8::kInvalid) {
      // Ill-formed bytes are copied through as they are, using the span that next() stepped over.
      folded.append(lowered, at, pos - at);
    } else {
      text::utf8::append(folded, fold_accent(c));
    }
  }
  return folded;
}

// Puts single spaces between the words, whatever separated them in the question, so that phrases
// of several words can match the lists. An empty range gives an empty string.
std::string join(std::vector<std::string_view>::const_iterator first,
                 std::vector<std::string_view>::const_iterator last) {
  std::string out;
  for (auto it = first; it != last; ++it) {
    if (!out.empty()) out += ' ';
    out.append(*it);
  }
  return out;
}

bool asks_c_est_question(const std::vector<std::string_view>& words) {
  if (words.size() < 3 || words[0] != "c" || (words[1] != "est" && words[1] != "etait") ||
      !is_one_of(words[2], kQuestionWords)) {
    return false;
  }
  // With exactly three words this range is empty and the test passes. "c est quand exactement"
  // passes too, while "c est quand demain" fails.
  return std::all_of(words.begin() + 3, words.end(),
                     [](std::string_view w) { return is_one_of(w, kAfterQuestionWord); });
}

// "quels sont les risques" passes; "les risques du projet" fails on "du" and "projet".
bool asks_for_section(const std::vector<std::string_view>& words) {
  const bool names_section =
      std::any_of(words.begin(), words.end(), [](std::string_view w) { return is_one_of(w, kSectionWords); });
  return names_section &&
         std::all_of(words.begin(), words.end(), [](std::string_view w) { return is_one_of(w, kSectionRequestWords); });
}

// Reads words[0] unchecked, so the caller must pass at least one word.
bool continues(const std::vector<std::string_view>& words) {
  if (words[0] != "et" && words[0] != "and") return false;
  const std::string rest = join(words.begin() + 1, words.end());
  for (std::string_view phrase : kContinuationPhrases) {
    if (rest.starts_with(phrase)) return true;
  }
  // A lone "et" leaves `rest` empty, which matches no phrase; the size check then keeps words[1]
  // in range. Later words are ignored, so "and what about Paris" counts.
  return words.size() >= 2 && is_one_of(words[1], kContinuationWords);
}

}  // namespace

bool question_follows_cited_memory(std::string_view question) {
  // The views in `words` point into this string, so it must outlive them and stay unmodified.
  const std::string normalised = normalise(question);
  const std::vector<std::string_view> words = text::split_words(normalised);
  if (words.empty() || words.size() > kMaxWords) return false;
  const std::string joined = join(words.begin(), words.end());

  if (is_one_of(joined, kExactFollowUps)) return true;
  if (asks_c_est_question(words)) return true;
  if (is_one_of(joined, kOrdinalQuestions)) return true;
  if (asks_for_section(words)) return true;
  if (is_one_of(words[0], kPointingWords)) return true;
  return continues(words);
}

}  // namespace orlix::ask_memory
