/*
 * Reads workout questions by word matching: the text is brought to a matching form, then compared
 * with fixed French and English lists, as whole words or, for record phrases and kinds, as bare
 * substrings. Two tests tell which kind of question it is, while the other functions extract the
 * sport, the record kinds and the exercise. Exercise names also tolerate small misspellings, once
 * no exact phrase is found.
 */
#include "ask/workout_questions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "ask/match_text.h"
#include "orlix/core/utf8.h"
#include "orlix/fitness/detection.h"

namespace orlix::ask {
namespace {

using fitness::RecordType;

// Entries are compared unchanged with the matching form of the question, so they are written the
// same way, without accents or capitals.
constexpr std::string_view kWorkoutNouns[] = {"entrainement", "seance",       "workout",         "wod",
                                              "training session", "gym session", "session sportive"};
constexpr std::string_view kRecencyWords[] = {"dernier", "derniere", "plus recent", "plus recente",
                                              "last",    "latest",   "most recent"};
// Searched as substrings, so an entry that must stand alone carries its own spaces: the first one
// does not match inside sprint.
constexpr std::string_view kRecordPhrases[] = {
    " pr ",        "mon pr",   "my pr",    "record perso", "personal record", "meilleure perf", "meilleur perf",
    "best performance", "record en", "record au", "record sur", "max en", "max au", "1rm"};

// The qualifier's workout nouns, prepositions, articles and the words allowed around a workout noun.
constexpr std::string_view kQualifiedNouns[] = {"wod", "seance", "workout", "session", "entrainement"};
constexpr std::string_view kPrepositions[] = {"pour", "for", "de", "du", "en", "in", "at"};
constexpr std::string_view kArticles[] = {"a", "le", "la", "un", "an", "my", "ma", "les", "une", "the", "mon"};
constexpr std::string_view kAllowedWords[] = {
    "mon",      "ma",       "mes",      "le",        "la",       "les",       "my",        "the",     "un",
    "une",      "a",        "an",       "dernier",   "derniere", "latest",    "last",      "recent",  "recente",
    "most",     "plus",     "sport",    "sportif",   "sportive", "training",  "workout",   "session", "gym",
    "physique", "physical", "j",        "je",        "ai",       "fait",      "quoi",      "what",    "i",
    "we",       "that",     "which",    "did",       "do",       "done",      "had",       "was",     "is",
    "on",       "today",    "yesterday", "tomorrow", "this",     "hier",      "demain",    "aujourd", "hui",
    "ce",       "cet",      "cette",    "week",      "semaine",  "month",     "mois",      "january", "february",
    "march",    "april",    "may",      "june",      "july",     "august",    "september", "october", "november",
    "december", "janvier",  "fevrier",  "mars",      "avril",    "mai",       "juin",      "juillet", "aout",
    "septembre", "octobre", "novembre", "decembre"};
// Adding or removing a word stops the build until the count here follows.
static_assert(std::size(kAllowedWords) == 85);

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Whether the padded form `padded` holds one of the entries as a whole-word phrase.
template <std::size_t N>
bool contains_phrase(std::string_view padded, const std::string_view (&entries)[N]) {
  return std::any_of(std::begin(entries), std::end(entries), [&](std::string_view e) {
    // The spaces on both sides keep wod from matching inside a longer word, and the padding lets a
    // phrase at either end of the text match too.
    return padded.find(" " + std::string(e) + " ") != std::string_view::npos;
  });
}

template <std::size_t N>
bool contains_any(std::string_view text, const std::string_view (&entries)[N]) {
  return std::any_of(std::begin(entries), std::end(entries),
                     [&](std::string_view e) { return text.find(e) != std::string_view::npos; });
}

// The views point into match_text, which must outlive them. Leading, trailing and repeated spaces
// produce no empty words.
std::vector<std::string_view> words_of(std::string_view match_text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < match_text.size()) {
    std::size_t end = match_text.find(' ', start);
    if (end == std::string_view::npos) end = match_text.size();
    if (end > start) words.push_back(match_text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Spelling is compared by code point, so a character of several bytes counts as one difference,
// not several.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) out += text::utf8::next(text, pos);
  return out;
}

// One substitution, or one swap of adjacent characters, or one character more or less.
bool near_spelling(const std::u32string& a, const std::u32string& b) {
  // Words under five characters get no tolerance, since one change there easily makes another
  // word.
  if (a.size() < 5 || b.size() < 5) return false;
  if (a.size() == b.size()) {
    std::vector<std::size_t> diffs;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) diffs.push_back(i);
      if (diffs.size() > 2) return false;
    }
    if (diffs.size() == 1) return true;
    // Two differences pass when they are a swap of neighbours: sqaut and squat differ at indexes 2
    // and 3 with the letters crossed. Identical words have no difference and return false, so the
    // caller tests equality first.
    return diffs.size() == 2 && diffs[1] == diffs[0] + 1 && a[diffs[0]] == b[diffs[1]] && a[diffs[1]] == b[diffs[0]];
  }
  const std::u32string& longer = a.size() > b.size() ? a : b;
  const std::u32string& shorter = a.size() > b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  // Skips the common prefix, then the rest must agree once the longer word drops one character:
  // burpees and burpes part at index 5, and the s left in each matches.
  std::size_t i = 0;
  while (i < shorter.size() && longer[i] == shorter[i]) ++i;
  return std::equal(shorter.begin() + static_cast<std::ptrdiff_t>(i), shorter.end(),
                    longer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
}

bool words_match_closely(const std::vector<std::u32string>& question_words, std::string_view name) {
  // Every word of the name needs a match, but word order and extra words in the question do not
  // matter.
  for (std::string_view word : words_of(name)) {
    const std::u32string n = code_points(word);
    const bool found = std::any_of(question_words.begin(), question_words.end(),
                                   [&](const std::u32string& q) { return q == n || near_spelling(q, n); });
    if (!found) return false;
  }
  return true;
}

}  // namespace

bool question_asks_for_latest_workout(std::string_view text) {
  const std::string padded = padded_match_text(text);
  return contains_phrase(padded, kWorkoutNouns) && contains_phrase(padded, kRecencyWords);
}

bool question_asks_for_pr(std::string_view text) { return contains_any(padded_match_text(text), kRecordPhrases); }

std::vector<RecordType> requested_record_types(std::string_view question, std::string_view rewritten_question) {
  // The rewriting counts when the question normalizes to nothing; otherwise the user's own words
  // alone choose the kind.
  std::string t = normalize_match_text(question);
  if (t.empty()) t = normalize_match_text(rewritten_question);
  auto has = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return t.find(w) != std::string::npos; });
  };
  // Order matters, as the first test that matches returns: one rep max contains rep and would
  // otherwise give Reps.
  if (has({"1rm", "one rep max"})) return {RecordType::OneRm};
  if (has({"rep"})) return {RecordType::Reps};
  if (has({"allure", "pace"})) return {RecordType::BestPace};
  if (has({"distance"})) return {RecordType::LongestDistance};
  if (has({"temps", "time", "chrono", "rapide"})) return {RecordType::FastestTime, RecordType::BestPace};
  if (has({"volume"})) return {RecordType::Volume};
  if (has({"poids", "weight", "charge"})) return {RecordType::Weight};
  // No kind named: the list is an order of preference, since try_fitness_pr_lookup stops at the
  // first kind with a record.
  return {RecordType::Weight,      RecordType::Reps,  RecordType::BestPace, RecordType::FastestTime,
          RecordType::LongestDistance, RecordType::OneRm, RecordType::Volume};
}

SportQualifier workout_sport_qualifier(std::string_view question) {
  if (auto sport = fitness::detect_sport_in_text(question)) return {SportQualifier::Kind::Sport, sport};
  const std::string match = normalize_match_text(question);
  const std::vector<std::string_view> w = words_of(match);
  constexpr SportQualifier kUnsupported{SportQualifier::Kind::Unsupported, std::nullopt};
  // Each workout noun is checked on both sides. If no sport was detected, ma seance de poterie
  // passes ma, skips the preposition de, and stops at poterie, which is not an allowed word:
  // Unsupported.
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!is_one_of(w[i], kQualifiedNouns)) continue;
    if (i > 0 && !is_one_of(w[i - 1], kAllowedWords)) return kUnsupported;
    if (i + 1 >= w.size()) continue;
    std::size_t next = i + 1;
    if (is_one_of(w[next], kPrepositions)) {
      ++next;
      while (next < w.size() && is_one_of(w[next], kArticles)) ++next;
      if (next < w.size() && !is_one_of(w[next], kAllowedWords)) return kUnsupported;
    } else if (!is_one_of(w[next], kAllowedWords)) {
      return kUnsupported;
    }
  }
  return {};
}

std::optional<fitness::exercise::Model> match_exercise_name(std::span<const fitness::exercise::Model> exercises,
                                                            std::string_view question) {
  const std::string padded = padded_match_text(question);
  struct Candidate {
    const fitness::exercise::Model* exercise;
    std::string name;  // matching form
  };
  std::vector<Candidate> candidates;
  for (const auto& e : exercises) {
    std::string n = normalize_match_text(e.name);
    // Empty forms are dropped because a name without words passes words_match_closely for any
    // question.
    if (!n.empty()) candidates.push_back({&e, std::move(n)});
  }
  auto longest = [](const std::vector<const Candidate*>& found) -> std::optional<fitness::exercise::Model> {
    const Candidate* best = nullptr;
    std::size_t best_chars = 0;
    for (const Candidate* c : found) {
      const std::size_t chars = code_points(c->name).size();
      // With both bench press and incline bench press found, 11 and 19 characters, the longer and
      // more specific name wins. Equal lengths go to the later one in the list.
      if (!best || chars >= best_chars) {
        best = c;
        best_chars = chars;
      }
    }
    if (!best) return std::nullopt;
    return *best->exercise;
  };

  std::vector<const Candidate*> phrase_hits;
  for (const auto& c : candidates) {
    // These pointers need candidates to stay as it is: growing the vector from here on could move
    // its elements.
    if (padded.find(" " + c.name + " ") != std::string::npos) phrase_hits.push_back(&c);
  }
  // An exact phrase ends the search, so a longer name that is merely close cannot displace it.
  if (!phrase_hits.empty()) return longest(phrase_hits);

  std::vector<std::u32string> question_words;
  for (std::string_view word : words_of(padded)) question_words.push_back(code_points(word));
  std::vector<const Candidate*> near_hits;
  for (const auto& c : candidates) {
    if (words_match_closely(question_words, c.name)) near_hits.push_back(&c);
  }
  return longest(near_hits);
}

}  // namespace orlix::ask
