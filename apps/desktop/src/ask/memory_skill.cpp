/*
 * Chooses the skill by a fixed order of tests in which the first match wins: a follow-up to an
 * answer with cited notes, a request about the user's notes, a recap phrase, then a bare "what
 * happened" question. The follow-up test reads the question as received, while the later ones
 * compare its normalized form with French and English word lists. The period matters twice: an
 * explicit one rules out the follow-up, and the presence of one turns recaps and "what happened"
 * into a timeline.
 */
#include "ask/memory_skill.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ask/followup_question.h"
#include "ask/match_text.h"
#include "orlix/core/white_space.h"

namespace orlix::ask {
namespace {

using Words = std::initializer_list<std::string_view>;

bool is_one_of(std::string_view word, Words list) { return std::find(list.begin(), list.end(), word) != list.end(); }

// Needles are compared with normalized text, so they are written that way too: "dernieres" without
// its accent, "qu est" with a space for the apostrophe.
bool contains_any(std::string_view text, Words needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

// ASCII digits worth 1..31, leading zeros allowed, then ASCII letters only: "3", "03", "12th", "1er".
bool is_day_token(std::string_view word) {
  std::size_t i = 0;
  unsigned value = 0;
  while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
    // Capping at 100 keeps a long run of digits from wrapping round into the valid range: "999"
    // goes 9, 99, 100 and is refused below.
    value = std::min(value * 10 + static_cast<unsigned>(word[i] - '0'), 100u);
    ++i;
  }
  if (i == 0 || value < 1 || value > 31) return false;
  return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(i), word.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// A question made only of "what happened" words, period words and day numbers ("qu'est-ce qui s'est passé
// le 3 ?"), with an event word and a question word among them.
bool asks_what_happened(std::string_view normalized) {
  const Words kStopWords = {"what",  "happened", "did",   "happen",    "quoi",   "qu",     "que",     "est",
                            "ce",    "qui",      "s",     "passe",     "il",     "arrive", "hier",    "aujourd",
                            "hui",   "auj",      "avant", "cette",     "matin",  "semaine", "mois",   "derniers",
                            "jours", "yesterday", "today", "this",     "morning", "week",  "last",    "past",
                            "few",   "days",     "month", "on",        "the",    "le",     "du",      "in",
                            "dans",  "my",       "mes",   "notes"};
  const std::vector<std::string_view> words = text::split_white_space(normalized);
  const auto has = [&](Words list) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return is_one_of(w, list); });
  };
  // Both kinds of word are required first, since the list alone would accept "my notes today".
  // This also refuses an empty question, for which all_of would return true.
  if (!has({"happen", "happened", "arrive", "passe"}) || !has({"qu", "que", "what", "quoi"})) return false;
  // One word outside the list is enough to fail: "what happened on the 3rd" passes, but "what
  // happened with the budget" names a subject and falls through to Search.
  return std::all_of(words.begin(), words.end(),
                     [&](std::string_view w) { return is_one_of(w, kStopWords) || is_day_token(w); });
}

std::vector<std::int64_t> cited_notes(const QATurn& turn) {
  std::vector<std::int64_t> ids;
  for (const std::int64_t id : turn.note_ids) {
    // Tested before adding, and only kept ids count, so zero, negative and repeated ids do not use
    // up the limit.
    if (ids.size() == kMaxSourceFollowupNotes) break;
    if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::string_view MemorySkill::label() const {
  switch (kind) {
    case Kind::Search:
      return "search";
    case Kind::TimelineOverview:
      return "timeline_overview";
    case Kind::SourceFollowup:
      return "source_followup";
  }
  // Reached only if `kind` holds a value outside the enumerators; the switch has no default case.
  return "search";
}

MemorySkill select_memory_skill(std::string_view question, std::span<const QATurn> history,
                                const std::optional<ResolvedTemporalScope>& scope, time::Timestamp now) {
  const bool explicit_scope = scope && scope->origin == ScopeOrigin::Explicit;
  // The emptiness test must come before back(), which is undefined on an empty span. Only the
  // latest turn is looked at, so an answer further back does not make a follow-up.
  if (!explicit_scope && !history.empty() && history.back().role == "assistant" &&
      (question_is_detail_followup(question) || question_is_followup(question, now))) {
    std::vector<std::int64_t> ids = cited_notes(history.back());
    // An answer without usable note ids gives nothing to re-read, so the question goes on to the
    // wording tests instead of returning an empty SourceFollowup.
    if (!ids.empty()) return {MemorySkill::Kind::SourceFollowup, std::move(ids)};
  }

  const std::string normalized = normalize_match_text(question);
  // One phrase from each list is needed: "show my notes" has both. This is the one wording test
  // that gives a timeline even without a period, so it comes before the recap test, which shares
  // "resume" and "recap" with it.
  if (contains_any(normalized, {"dans mes notes", "mes dernieres notes", "my notes", "my recent notes"}) &&
      contains_any(normalized, {"quoi", "qu est", "tu as", "what", "show", "resume", "recap"})) {
    return {MemorySkill::Kind::TimelineOverview, {}};
  }
  // A timeline needs a period here: "recap" with a scope for yesterday gives TimelineOverview, and
  // without a scope it gives Search.
  const MemorySkill::Kind with_scope = scope ? MemorySkill::Kind::TimelineOverview : MemorySkill::Kind::Search;
  if (contains_any(normalized, {"recap", "recapitulatif", "resume", "summary", "what did i do", "what did i work on",
                                "what have i done", "qu est ce que j ai fait", "ce qu on a fait",
                                "ce que j ai fait"})) {
    return {with_scope, {}};
  }
  if (asks_what_happened(normalized)) return {with_scope, {}};
  return {MemorySkill::Kind::Search, {}};
}

}  // namespace orlix::ask
