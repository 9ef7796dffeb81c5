// The caller's workout sessions as the front end opens, ends and corrects them: one open session at a time,
// its sport fixed at the start and correctable once it has ended.
//   auto started = start_workout_session(conn, caller, {.name = "Leg day"}, clock);
//   if (!started) return started.error();   // SessionState "Already have active session: 7", ...
// Every failure carries its kind and the text the UI shows, and nothing is written after one. Blocks on the
// database: call from the blocking pool.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/workout_session.h"
#include "records/start_session_input.h"
#include "workouts/workout_failure.h"
#include "workouts/fitness_caller.h"

namespace orlix::workouts {

// Opens a session for the caller, named by the input's name trimmed and cut to 160 characters (none when
// blank), with the input's sport, else the sport its name talks about, else "mixed"; dated in the local zone
// at `clock`'s now. Looking for an open session and inserting are one transaction, so two overlapping starts
// open one session. "Already have active session: {id}" (before the sport is read), "Unknown workout sport:
// {key as sent}", "Database error: ...".
WorkoutResult<fitness::workout_session::Model> start_workout_session(db::Connection& conn, const FitnessCaller& caller,
                                                                     const records::StartSessionInput& input,
                                                                     const time::Clock& clock);

// Ends the caller's open session at `clock`'s now with its whole seconds since the start, never fewer than
// zero (a clock set back since the start gives 0). "Workout session not found" (missing or another owner's),
// "Workout session not found: {id}" (vanished meanwhile), "Session already ended", "Database error: ...".
WorkoutResult<fitness::workout_session::Model> end_workout_session(db::Connection& conn, const FitnessCaller& caller,
                                                                   std::int64_t session_id, const time::Clock& clock);

// Sets the sport of the caller's ended session. "Workout session not found", "Finish the workout before
// correcting its sport" (checked before the key), "Unknown workout sport: {key as sent}", "Workout session not
// found: {id}", "Database error: ...".
WorkoutResult<fitness::workout_session::Model> correct_workout_sport(db::Connection& conn, const FitnessCaller& caller,
                                                              std::int64_t session_id, std::string_view sport_key);

}  // namespace orlix::workouts
