// What a question asks of the fitness tables: the latest workout, a personal record (and of which kinds), the
// sport that qualifies a workout, and the exercise it names. Every phrase test runs on the matching form of
// ask/match_text.h ("séance" is "seance").
//   question_asks_for_latest_workout("Quelle était ma dernière séance ?")  -> true
//   requested_record_types("quel est mon temps sur 10 km", "")           -> {FastestTime, BestPace}
//   workout_sport_qualifier("ma dernière séance de jonglage")            -> Unsupported
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orlix/fitness/exercise.h"
#include "orlix/fitness/personal_record.h"

namespace orlix::ask {

// Which structured path a question takes.
enum class StructuredMemorySkill { PersonalRecord, LatestWorkout, WorkoutHistory, None };

// The sport a workout question names: a known sport, no sport at all, or a qualifying word that is neither a
// known sport nor an ordinary word of such questions (the latest-workout answer is then not attempted).
struct SportQualifier {
  enum class Kind { Sport, None, Unsupported };
  Kind kind = Kind::None;
  std::optional<fitness::SportType> sport;  // set for Kind::Sport only
  friend bool operator==(const SportQualifier&, const SportQualifier&) = default;
};

// A workout word ("seance", "workout", "wod", ...) and a recency word ("dernier", "last", ...), both as whole
// words.
bool question_asks_for_latest_workout(std::string_view text);

// A personal-record phrase ("mon pr", "record au", "1rm", ...). Only " pr " must stand alone, so "my projects"
// counts too.
bool question_asks_for_pr(std::string_view text);

// The record kinds to look up, in order: those the question names (or the rewritten question when the
// question's matching form is empty), or all seven kinds when it names none.
std::vector<fitness::RecordType> requested_record_types(std::string_view question, std::string_view rewritten_question);

SportQualifier workout_sport_qualifier(std::string_view question);

// The exercise the question names: first by the whole name as a phrase, else by near spellings of each of its
// words (one typo, swap, extra or missing letter in words of 5 or more characters). The longest name wins, the
// later one on a tie; none when nothing matches.
std::optional<fitness::exercise::Model> match_exercise_name(std::span<const fitness::exercise::Model> exercises,
                                                            std::string_view question);

}  // namespace orlix::ask
