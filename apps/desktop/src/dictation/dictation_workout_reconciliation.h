// The workout step of a dictation's background extraction. A dictated training log is recognised even when the
// extraction missed it (the rule-based workout parser promotes the dictation to a workout), and a workout
// classification without any structured metric behind it is withdrawn. A circuit read from the transcript fills
// in missing blocks. A confirmed workout is then stored as the note's workout session with its sets, in one
// transaction under the note-content and personal-record locks; a failed store keeps no partial session and
// only marks the workout for review.
//   auto workout = reconcile_dictation_workout({.transcript = text, .extraction = record, ...});
//   auto synced = sync_dictation_workout_session(conn, {...}, workout);   // after the reconciliation
// Blocks on the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/core_extraction.h"
#include "orlix/ai/extraction_result.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection.h"

namespace orlix::dictation {

// The tags a parser promotion adds when the extraction lacks them (ASCII case ignored).
inline constexpr float kPromotedWorkoutTagConfidence = 0.78F;
inline constexpr float kPromotedFitnessTagConfidence = 0.7F;

// True as soon as some named exercise has sets, reps, weight, duration, distance above 0 or notes, a block has
// rounds above 0, or a named block item has reps, weight, duration, distance, height or calories above 0.
// False without workout data.
bool workout_data_has_structured_metrics(const std::optional<ai::WorkoutData>& workout);

// The extraction after the workout step, and what the note's metadata says of it.
struct ReconciledWorkout {
  ai::NoteContentType content_type = ai::NoteContentType::Other;
  std::vector<ai::Tag> tags;
  std::optional<ai::WorkoutData> workout;
  bool structured = false;          // workout_data_has_structured_metrics of `workout`
  bool review = false;              // "workoutReview"
  std::string source;               // "workoutSource": the extraction's source label, "fallback" or "parser"
  bool parser_fallback = false;     // "workoutSessionParserFallback": the workout came from the parser
  std::uint64_t sets_written = 0;   // "workoutSessionSets"
  std::uint64_t sessions_replaced = 0;  // "workoutSessionsDeletedBeforeSync": 1 when an earlier session went
};

// Parser fallback, downgrade and blocks fallback, in that order (no database). `clock` dates a parsed workout.
ReconciledWorkout reconcile_dictation_workout(std::string_view transcript, std::int64_t note_id,
                                              const records::CoreExtraction& extraction, const time::Clock& clock);

// Whether the reconciled workout is to be stored as the note's session: structured and of content type workout.
bool workout_session_sync_applies(const ReconciledWorkout& workout);

struct WorkoutSessionTarget {
  std::int64_t note_id = 0;
  std::string owner_key;
  std::int64_t user_id = 0;
  std::string session_name;  // the extraction's title
};

// Stores the workout as the note's session, replacing an earlier one, and updates `workout` with what was
// written: sets written, the replaced session, and (from the parser) review true and source "parser". On a
// failure logs "Failed to sync dictation workout session" and sets review true, writing nothing. Returns
// whether sets were written (the caller announces "workouts-updated").
bool sync_dictation_workout_session(db::Connection& conn, const WorkoutSessionTarget& target,
                                    ReconciledWorkout& workout, const time::Clock& clock);

}  // namespace orlix::dictation
