/*
 * Decides whether a turn is about tasks by looking for fixed French and English phrases in
 * normalised text. The turn-level test tries the question first, then lets its own period or a
 * source follow-up rule tasks out, and only then turns to the rewritten question and the previous
 * turn.
 */
#include "ask/task_focus.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ask/followup_question.h"
#include "ask/match_text.h"

namespace orlix::ask {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

}  // namespace

bool question_asks_about_tasks(std::string_view text) {
  const std::string normalized = normalize_match_text(text);
  // The added spaces let a phrase with spaces around it match at the very start or end of the
  // text.
  const std::string padded = " " + normalized + " ";
  // Tested first because these words outrank the rest: "taches urgentes de la reunion" would
  // otherwise pass on " taches " and " urgent".
  if (contains_any(padded, {" d apres ", " selon ", " based on ", " according to ", " from the ", " meeting ",
                            " reunion ", " note ", " notes ", " decision ", " decisions ", " discussion ",
                            " conversation "})) {
    return false;
  }
  // The urgency words match at a word start: " priorite" also finds "priorites", "prioritaire" and the like.
  if (contains_any(padded, {" tache ", " taches ", " task ", " tasks ", " todo ", " todos ", " to do "}) &&
      contains_any(padded, {" priorite", " prioritaire", " urgent", " prochaine", " next ", " deadline",
                            " echeance", " retard", " overdue", " a faire", " to do", " should i do",
                            " dois je faire", " doit faire"})) {
    // "to do" stands in both lists, so "my to do list" passes without a further urgency word.
    return true;
  }
  return contains_any(normalized, {"que dois je faire", "qu est ce que je dois faire", "quelles sont mes priorites",
                                   "quelle est ma priorite", "mes priorites", "what should i do",
                                   "what should i do next", "what are my priorities", "my priorities"});
}

bool should_focus_tasks_for_turn(std::string_view question, std::string_view rewritten_question,
                                 std::span<const QATurn> history, const MemorySkill& skill,
                                 const std::optional<ResolvedTemporalScope>& scope, time::Timestamp now) {
  if (question_asks_about_tasks(question)) return true;
  // Only a period found in the question itself stops here; an inherited one lets the later tests
  // run.
  if ((scope && scope->origin == ScopeOrigin::Explicit) || skill.kind == MemorySkill::Kind::SourceFollowup) {
    return false;
  }
  if (question_asks_about_tasks(rewritten_question)) return true;
  // Only the last turn counts, and the empty test must come before back(), which is undefined on
  // an empty history.
  return question_is_followup(question, now) && !history.empty() && !history.back().task_ids.empty();
}

}  // namespace orlix::ask
