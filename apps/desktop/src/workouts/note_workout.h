// Storing a note's workout: the one road by which a workout written on a note (by the editor, by note
// enrichment or by dictation) becomes a workout session with its sets and refreshed personal records.
//   std::lock_guard notes(db::notes::NOTE_CONTENT_MUTATION_LOCK);
//   std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
//   auto tx = db::Transaction::begin(conn);
//   auto saved = persist_note_workout(conn, owner_key, workout, user_id, note_id, "Legs", true);
//   if (saved) tx->commit();
// The caller seeds the exercise catalogue first, holds both locks, and commits or rolls back; every failure
// carries its kind and the text the UI shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workouts/workout_failure.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/workout_session.h"

namespace orlix::workouts {

inline constexpr std::uint32_t kMaxWorkoutSetCopies = 50;
inline constexpr std::uint32_t kMaxWorkoutRounds = 20;
inline constexpr std::size_t kMaxWorkoutSets = 1000;

struct PersistedWorkout {
  fitness::workout_session::Model session;  // closed
  std::uint64_t sets_created = 0;
  std::uint32_t record_sets = 0;  // sets marked as holding a record after the rebuild
};

// In the caller's transaction on `conn`: expands the workout into sets (plain exercises, unless the workout
// has blocks and `keep_exercises_with_blocks` is false, then every block round after round; 1 to 1000 sets),
// finds or creates each exercise, replaces the note's previous sessions with one new session (named by
// `session_name`, trimmed to 160 characters; sport from the name, else from the exercises' categories),
// inserts the sets, closes the session and rebuilds the owner's personal records. The workout's own
// `workout_date` ("YYYY-MM-DD") dates the session; without one, today's local date.
WorkoutResult<PersistedWorkout> persist_note_workout(db::Connection& conn, std::string_view owner_key,
                                                     const ai::WorkoutData& workout, std::int64_t user_id,
                                              std::int64_t note_id, const std::optional<std::string>& session_name,
                                                     bool keep_exercises_with_blocks,
                                                     const time::Clock& clock = time::system_clock());

}  // namespace orlix::workouts
