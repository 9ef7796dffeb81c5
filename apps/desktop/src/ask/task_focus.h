// Whether an Ask turn is about the user's tasks rather than their notes ("quelles tâches sont urgentes ?",
// "what should i do next"), so that the answer is built from the task list.
//   question_asks_about_tasks("Quelles tâches sont urgentes ?")      -> true
//   question_asks_about_tasks("les tâches urgentes de la réunion")    -> false: it asks about a meeting
// Pure functions of their arguments; `now` is the reference instant of the follow-up test. Safe on any thread
// that does not change TZ meanwhile.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ask/memory_skill.h"
#include "ask/qa_turn.h"
#include "ask/resolved_scope.h"
#include "orlix/core/timestamp.h"

namespace orlix::ask {

// True for a question about tasks with an urgency or next-step word, or asking what to do or what the
// priorities are; false whenever it refers to notes, meetings, decisions or a conversation.
bool question_asks_about_tasks(std::string_view text);

// True when the question asks about tasks; otherwise, unless it names its own period or re-reads cited notes,
// when the rewritten question does, or when a follow-up comes right after a turn that cited tasks.
bool should_focus_tasks_for_turn(std::string_view question, std::string_view rewritten_question,
                                 std::span<const QATurn> history, const MemorySkill& skill,
                                 const std::optional<ResolvedTemporalScope>& scope, time::Timestamp now);

}  // namespace orlix::ask
