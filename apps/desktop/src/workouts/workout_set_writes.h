// The steps that the commands changing workout sets share: the caller's session or the one refusal text,
// the one transaction that stores new sets with their personal records, and the sport of an open session
// re-derived from its name or its exercises.
//   auto stored = fitness::insert_workout_sets(conn, std::move(new_sets), owner_key, user_id, session_id, clock);
//   if (!stored) return stored.error();   // SessionState "Session already ended", ...
// The caller is named by two values at once: the session user's id and the owner key; a session belongs to it
// only when both match (a session without an owner key belongs to no one). Every failure carries its kind and
// the text the UI shows. Blocks on the database: call from a task of the runtime, never from the window's thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "workouts/workout_failure.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::fitness {

inline constexpr std::string_view kWorkoutSessionNotFound = "Workout session not found";

// The session `session_id` when it is the caller's; "Workout session not found" for a missing one, one of
// another user or owner key and one without owner key alike; "Database error: ..." when the lookup fails.
workouts::WorkoutResult<workout_session::Model> session_or_error(db::Connection& conn, std::string_view owner_key,
                                                                 std::int64_t user_id, std::int64_t session_id);
// The same check inside the caller's transaction open on `conn`.
workouts::WorkoutResult<workout_session::Model> session_in_txn_or_error(db::Connection& conn, std::string_view owner_key,
                                                                        std::int64_t user_id, std::int64_t session_id);

struct InsertedWorkoutSets {
  workout_session::Model session;          // after the sport refresh
  std::vector<workout_set::Model> sets;    // in input order, with their ids and their `is_pr` after the rebuild
};

// Stores `sets` (each naming `session_id`) in the caller's open session in one transaction of its own, under
// the note lock and then the personal-record lock: inserts them in order, rebuilds the records of their
// exercises, refreshes the session's sport and reads the sets back. "At least one workout set is required"
// for an empty list, before any lock is taken. Other failures ("Session already ended", the session refusal,
// "Failed to begin set update: ...", "Failed to commit set update: ...", "Database error: ...",
// "Workout set not found after insert") leave nothing stored. `clock` stamps the sets and the records.
workouts::WorkoutResult<InsertedWorkoutSets> insert_workout_sets(db::Connection& conn, std::vector<NewWorkoutSet> sets,
                                                                 std::string_view owner_key, std::int64_t user_id,
                                                                 std::int64_t session_id, const time::Clock& clock);

// Inside the caller's transaction: re-derives the sport of the caller's open session (a sport named in the
// session's name wins, else the categories of its sets' exercises decide) and writes it when it changed.
// An ended session is returned as it is. Fails with the session refusal, "Workout session not found: {id}"
// when the row vanished before the write, or "Database error: ...". Takes no lock.
workouts::WorkoutResult<workout_session::Model> refresh_session_sport_in_txn(db::Connection& conn,
                                                                             std::string_view owner_key,
                                                                             std::int64_t user_id,
                                                                             std::int64_t session_id);

}  // namespace orlix::fitness
