/*
 * Decides from word lists and detectors whether a question leans on the previous exchange.
 * question_is_followup tries its tests in a fixed order: another workout, a leading "et" or "and",
 * other opening words, the cited memory, and last a list of complete short questions. After a
 * connective the rest must show a sign of continuation, which the detail test and the signal flags
 * help to find; without one the answer is false and the later tests are not reached. Lists
 * compared with normalized text hold no accents or apostrophes, while opening words are compared
 * with text that is only trimmed and lower-cased.
 */
#include "ask/followup_question.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "ask/match_text.h"
#include "ask/temporal/detect_temporal_scope.h"
#include "orlix/core/ask_memory.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/detection.h"

namespace orlix::ask {
namespace {

using Words = std::initializer_list<std::string_view>;

// The words of a text in matching form, which only single spaces separate.
std::vector<std::string_view> words_of(std::string_view match_text) { return text::split_white_space(match_text); }

bool is_one_of(std::string_view word, Words list) { return std::find(list.begin(), list.end(), word) != list.end(); }

bool contains_any(std::string_view text, Words needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

bool starts_with_any(std::string_view text, Words prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

bool any_word_in(const std::vector<std::string_view>& words, Words list) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return is_one_of(w, list); });
}

std::string lowered_trimmed(std::string_view question) {
  return text::to_lowercase(text::trim_white_space(question));
}

// The lower-cased question after a leading "et " or "and ", or none when it opens with neither.
std::optional<std::string_view> after_connective(std::string_view lowered) {
  // The space in the prefix keeps words such as "eternal" from counting as a connective. The
  // returned view points into `lowered`, which must outlive it.
  if (lowered.starts_with("et ")) return lowered.substr(3);
  if (lowered.size() > 3 && lowered.starts_with("and ")) return lowered.substr(4);
  return std::nullopt;
}

// Drops filler words and looks the remainder up as one name: "what about bench press" is looked up
// as "bench press". A text of filler words alone names nothing. The reconciling lookup runs only
// when the canonical one finds no name.
bool names_catalogue_exercise(std::string_view padded) {
  const Words kFiller = {"a",   "au",   "aux",  "en",    "le",    "la",   "les",  "mon",
                                    "ma",  "mes",  "at",   "on",    "the",   "my",   "de",   "du",
                                    "des", "et",   "and",  "what",  "about", "how",  "ca",   "cela",
                                    "ceci", "donne", "donnent", "quoi", "pour", "is", "was", "est"};
  std::string name;
  for (const std::string_view word : words_of(padded)) {
    if (is_one_of(word, kFiller)) continue;
    if (!name.empty()) name += ' ';
    name += word;
  }
  if (name.empty()) return false;
  return fitness::catalog::canonical_exercise_name(name).has_value() ||
         fitness::catalog::reconcile_exercise_name(name) != nullptr;
}

}  // namespace

// True for a short question built wholly from known words with at least one trigger: "et les
// risques" passes, while "risques du squat" fails because "du" and "squat" are outside the
// vocabulary.
bool question_is_detail_followup(std::string_view question) {
  // `words` holds views into this string, so it has to stay a named local.
  const std::string normalized = normalize_match_text(question);
  const std::vector<std::string_view> words = words_of(normalized);
  if (words.empty() || words.size() > 8) return false;
  // Each trigger has to be in kVocabulary as well, or the last check would reject the very
  // question the trigger admits.
  const Words kTriggers = {"action",          "actions",         "decision",     "decisions",
                                      "detail",          "details",         "points",       "cles",
                                      "risk",            "risks",           "risque",       "risques",
                                      "recommandation",  "recommandations", "recommendation", "recommendations",
                                      "suite",           "steps"};
  const Words kVocabulary = {
      "action",  "actions", "decision", "decisions", "details", "detail",  "points", "point",
      "cles",    "cle",     "key",      "risques",   "risque",  "risks",   "risk",   "recommandations",
      "recommandation", "recommendations", "recommendation", "suite", "next", "steps", "et", "alors",
      "les",     "des",     "la",       "le",        "quelles", "quels",   "quelle", "quel",
      "what",    "which",   "sont",     "a",         "faire",   "suivre",  "retenir", "prises",
      "pris",    "decidees", "decides"};
  if (!any_word_in(words, kTriggers)) return false;
  return std::all_of(words.begin(), words.end(), [&](std::string_view w) { return is_one_of(w, kVocabulary); });
}

FollowupSignals followup_signal_flags(std::string_view question, std::string_view continuation,
                                      time::Timestamp now) {
  // The added spaces let the needles match whole words at either end too: "max" becomes " max "
  // and is found, "maximum" is not.
  const std::string padded = " " + std::string(continuation) + " ";
  FollowupSignals signals;
  signals.mentions_metric = contains_any(padded, {" 1rm ", " one rep max ", " max ", " poids ", " weight ",
                                                  " reps ", " repetitions ", " volume ", " distance ", " temps ",
                                                  " time ", " allure ", " pace "});
  signals.asks_when_or_count =
      contains_any(padded, {" quand ", " when ", " combien ", " how many ", " quelle date ", " quel jour "});
  signals.names_exercise = names_catalogue_exercise(padded);
  signals.names_sport = fitness::detect_sport_in_text(continuation).has_value();
  // The time window is sought in the full question, the other signals in the continuation alone.
  signals.has_time_window = temporal::detect_temporal_scope(question, now).has_value();
  return signals;
}

FollowupSignals structured_memory_followup_signals(std::string_view question, time::Timestamp now) {
  const std::string lowered = lowered_trimmed(question);
  // Without a connective the whole lowered question serves as the continuation.
  const std::string_view rest = after_connective(lowered).value_or(lowered);
  return followup_signal_flags(question, normalize_match_text(rest), now);
}

bool question_is_followup(std::string_view question, time::Timestamp now) {
  const std::string lowered = lowered_trimmed(question);
  const std::string normalized = normalize_match_text(lowered);
  const std::vector<std::string_view> words = words_of(normalized);

  // Another workout than the one just shown.
  if (words.size() <= 12 && any_word_in(words, {"more", "autre", "other", "autres", "another"}) &&
      any_word_in(words, {"seance", "seances", "workout", "workouts", "training", "entrainement",
                          "entrainements"})) {
    return true;
  }

  // Counts bytes, not letters: "ça" takes three in UTF-8 and goes on to the opening words, while
  // "ou" has two and is left to the list at the end.
  if (lowered.size() >= 3) {
    if (const std::optional<std::string_view> rest = after_connective(lowered)) {
      const std::string continuation = normalize_match_text(*rest);
      const std::vector<std::string_view> continuation_words = words_of(continuation);
      const std::string_view first = continuation_words.empty() ? "" : continuation_words.front();
      // One sign is enough: the detail vocabulary, a signal flag, a complete phrase such as
      // "ensuite", a question word or pronoun in first place, or a time or rank at the start. "et
      // hier" leaves "hier" and so continues.
      const bool continues =
          question_is_detail_followup(question) || followup_signal_flags(question, continuation, now).any() ||
          is_one_of(continuation, {"then", "next", "apres", "ensuite", "et apres", "and then", "what next"}) ||
          is_one_of(first, {"ca", "ou", "it", "why", "how", "cela", "ceci", "quoi", "that", "this", "when",
                            "what", "quand", "where", "which", "lequel", "comment", "combien", "pourquoi",
                            "laquelle", "lesquels", "lesquelles"}) ||
          starts_with_any(continuation, {"aujourd hui", "hier", "demain", "cette semaine", "ce mois",
                                         "la semaine derniere", "today", "tomorrow", "yesterday", "this week",
                                         "last week", "this month", "le premier", "le dernier", "la premiere",
                                         "la derniere", "the first", "the last"});
      // A connective followed by a new subject ("et la réunion avec Paul") starts a new question.
      if (!continues) return false;
    }
    // A question whose connective passed the check above returns true here, since "et " and "and "
    // are among these openings. The lowered text keeps its accents, hence both "ça" and "ca ".
    if (starts_with_any(lowered, {"ça", "ca ", "et ", "il ", "elle ", "ils ", "celui", "celle", "le premier",
                                  "le dernier", "and ", "it ", "that ", "which one", "the first", "the last"})) {
      return true;
    }
  }

  if (ask_memory::question_follows_cited_memory(question)) return true;
  // The whole question has to equal an entry: "why" counts, but a longer question that merely
  // begins with "why" does not match here.
  return is_one_of(normalized, {"ou", "why", "when", "quand", "where", "which", "lequel", "combien", "pourquoi",
                                "how many", "laquelle", "ou etait ce", "when exactly", "when was that",
                                "where exactly", "ou exactement", "where was that", "quand etait ce",
                                "quand exactement", "how many exactly", "which one exactly",
                                "lequel exactement", "combien exactement", "laquelle exactement"});
}

}  // namespace orlix::ask
