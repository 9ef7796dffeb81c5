// Ask's exact answers from the fitness tables, tried before notes are searched: the latest workout, the workouts
// of a period as a Markdown table, and the personal record of one exercise. Each yields a complete answer with
// confidence 1, nothing, or a Store failure with the fitness error's text (ask/ask_data.h).
//   auto answer = try_latest_workout_lookup(data, question, is_french, scope);
// Blocking reads on the caller's connection; dates are written day/month/year in the local calendar.
#pragma once

#include <optional>
#include <string_view>

#include "ask/ask_data.h"
#include "ask/temporal/temporal_scope.h"

namespace orlix::ask {

// The most recent session (of the sport the question names, inside `scope` when given) with a summary of its
// sets; sessions with sets come first. Nothing when no session matches, or when the question qualifies the
// workout with a word that names no known sport. Source "workout".
StructuredAnswer try_latest_workout_lookup(const AskData& data, std::string_view question, bool is_french,
                                           const std::optional<temporal::TemporalScope>& scope);

// The sessions of `scope` (and of the sport named) as a table, oldest first: at most 366 sessions, 20000 sets
// and 48000 characters of rows, with a note when the view is bounded. The no-workout text when the period holds
// none. Source "workout_history".
StructuredAnswer try_workout_period_lookup(const AskData& data, std::string_view question, bool is_french,
                                           const temporal::TemporalScope& scope);

// The best record of the exercise the question names, of the first requested kind that has one. The exercise is
// looked for in the question, and again in the rewritten question when the question itself asks for a record or
// `followup_names_exercise_metric_or_count` holds (the question's follow-up signals name an exercise, a metric,
// or ask when or how many). Source "fitness".
StructuredAnswer try_fitness_pr_lookup(const AskData& data, std::string_view question,
                                       std::string_view rewritten_question, bool is_french,
                                       bool followup_names_exercise_metric_or_count);

}  // namespace orlix::ask
