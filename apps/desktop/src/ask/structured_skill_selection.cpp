/*
 * Chooses a structured path by testing the question's own words first and the rewritten question
 * second. The rewritten question may settle on a record or the latest workout only when the
 * question itself carries a matching follow-up signal. A workout history comes last and is read
 * from the rewritten question alone. The order of the tests decides which path wins when several
 * fit.
 */
#include "ask/structured_skill_selection.h"

#include <array>

#include "ask/followup_question.h"
#include "ask/match_text.h"
#include "ask/temporal/detect_temporal_scope.h"

namespace orlix::ask {
namespace {

// The spaces around each entry make a plain substring search match whole words: " exo " is not
// found in " exotique ".
constexpr std::array kWorkoutWords = {" sport ",        " sportive ", " sportives ", " entrainement ", " entrainements ",
                                      " seance ",       " seances ",  " workout ",   " workouts ",     " training ",
                                      " exercice ",     " exercices ", " exo ",      " exos "};
constexpr std::array kHistoryRequests = {" tableau ",       " liste ",         " recap ",          " recapitule ",
                                         " resume ",        " performances ",  " j ai fait ",      " qu ai je fait ",
                                         " did i do ",      " what did i do ", " autre seance ",   " autres seances ",
                                         " other workout ", " more workout "};

template <std::size_t N>
bool contains_any(const std::string& padded, const std::array<const char*, N>& entries) {
  for (const char* entry : entries) {
    if (padded.find(entry) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

StructuredMemorySkill select_structured_memory_skill(std::string_view question, std::string_view rewritten_question,
                                                     time::Timestamp now) {
  const FollowupSignals signals = structured_memory_followup_signals(question, now);
  if (question_asks_for_latest_workout(question)) return StructuredMemorySkill::LatestWorkout;
  if (question_asks_for_pr(question)) return StructuredMemorySkill::PersonalRecord;
  // Without one of these signals, a record request that appears only in the rewritten question is
  // not followed.
  if ((signals.names_exercise || signals.mentions_metric || signals.asks_when_or_count) &&
      question_asks_for_pr(rewritten_question)) {
    return StructuredMemorySkill::PersonalRecord;
  }
  const bool rewritten_asks_latest = question_asks_for_latest_workout(rewritten_question);
  if ((signals.names_sport || signals.has_time_window || signals.asks_when_or_count) && rewritten_asks_latest) {
    return StructuredMemorySkill::LatestWorkout;
  }
  // A history needs a period. A rewritten latest or record request that got past the tests above
  // for lack of a signal ends here as None, not as a history.
  if (!temporal::detect_temporal_scope(rewritten_question, now) || rewritten_asks_latest ||
      question_asks_for_pr(rewritten_question)) {
    return StructuredMemorySkill::None;
  }
  const std::string padded = padded_match_text(rewritten_question);
  // Both lists must match: "seances de la semaine derniere en tableau" has " seances " and "
  // tableau ".
  if (contains_any(padded, kWorkoutWords) && contains_any(padded, kHistoryRequests)) {
    return StructuredMemorySkill::WorkoutHistory;
  }
  return StructuredMemorySkill::None;
}

}  // namespace orlix::ask
