// Which structured path an Ask turn takes before any note is read: the latest workout, a personal record, a
// period's workouts, or none. Follow-ups count: "et au squat ?" after a record question asks for a record.
//   select_structured_memory_skill("Quel est mon record au squat ?", same, now) -> PersonalRecord
//   select_structured_memory_skill("Mes séances de la semaine dernière en tableau", same, now) -> WorkoutHistory
// `now` is the reference instant of the periods the questions name. Pure; safe on any thread.
#pragma once

#include <string_view>

#include "ask/workout_questions.h"
#include "orlix/core/timestamp.h"

namespace orlix::ask {

StructuredMemorySkill select_structured_memory_skill(std::string_view question, std::string_view rewritten_question,
                                                     time::Timestamp now);

}  // namespace orlix::ask
