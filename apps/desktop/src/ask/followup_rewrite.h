// What a follow-up question takes from the conversation: the previous user question put in front of it, so
// that retrieval sees a self-contained question, and the period of the turn, named in the question itself or
// inherited from the rewritten one.
//   rewrite_followup_question("et hier ?", {user "Qu'ai-je fait lundi ?", assistant "..."}, now)
//       -> "Qu'ai-je fait lundi ? — et hier ?"
// Pure functions of their arguments; `now` is the reference instant of the follow-up and period tests. Safe on
// any thread that does not change TZ meanwhile.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ask/qa_turn.h"
#include "ask/resolved_scope.h"
#include "orlix/core/timestamp.h"

namespace orlix::ask {

// The longest rewritten question, in characters.
inline constexpr std::size_t kMaxRewrittenQuestionChars = 2000;

// The trimmed question; for a follow-up (question_is_followup) with a previous user turn of non-blank text:
// that text, trimmed and cut, then " — ", then the question cut to 2000 characters, 2000 characters at most
// in all. A question of 1997 characters or more is only cut. `history` is oldest first; only the newest user
// turn is looked at.
std::string rewrite_followup_question(std::string_view question, std::span<const QATurn> history,
                                      time::Timestamp now);

// The period the question names (Explicit); else, for a follow-up, the period of the rewritten question
// (Inherited); else none.
std::optional<ResolvedTemporalScope> resolve_temporal_scope(std::string_view question,
                                                            std::string_view rewritten_question,
                                                            time::Timestamp now);

}  // namespace orlix::ask
