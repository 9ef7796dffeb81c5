// Data access for workout sessions and their sets: primary-key lookups, the owner-scoped session queries,
// the set queries of the editor, the exports and Ask, single-set insert and update, and the removal of a
// note's workout. No business rules: validation, block grouping and personal records belong to the callers.
//   auto session = workout_repo::get_active_session(conn, user_id, owner_key);
//   auto tx = db::Transaction::begin(conn);  ...  workout_repo::add_set(conn, new_set);  ...  tx->commit();
// Every function runs its statements on `conn` as it is: inside the caller's transaction when one is open on
// it (the repository never begins, commits or rolls back one), each statement on its own otherwise.
// A session belongs to an account when both its `user_id` and its `owner_key` equal the caller's; a NULL
// owner key never matches. Primary-key lookups are not owner-scoped. Sets carry no owner columns and are
// scoped only where a query joins their session.
// Every database failure is FitnessError::Database. Holds no state and takes no lock; callers that change
// sets hold fitness::pr_repo::PR_MUTATION_LOCK.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/repository/condition.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::fitness {

// A set to insert: every `workout_sets` column except `id`, `is_pr` and `created_at`.
struct NewWorkoutSet {
  std::int64_t session_id = 0;
  std::int64_t exercise_id = 0;
  std::int32_t set_number = 0;
  std::optional<std::int32_t> block_index;
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> rir;
  std::optional<std::string> tempo;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<float> height_meters;
  std::optional<std::int32_t> pace_sec_per_km;
  std::optional<float> speed_kmh;
  std::optional<std::int32_t> split_time_seconds;
  std::optional<std::int32_t> rest_seconds;
  std::optional<std::int32_t> heart_rate_avg;
  std::optional<std::int32_t> heart_rate_max;
  std::optional<std::int32_t> power_watts;
  std::optional<std::int32_t> calories;
  std::optional<std::int32_t> cadence_rpm;
  std::optional<std::int32_t> stroke_rate;
  std::optional<std::int32_t> stroke_count;
  std::optional<std::int32_t> swolf;
  std::optional<std::int32_t> rowing_spm;
  std::optional<std::int32_t> drag_factor;
  bool is_warmup = false;
  bool is_failed = false;
  std::optional<std::string> notes;
};

// The six columns update_set writes; an absent value clears its column.
struct WorkoutSetChanges {
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  bool is_warmup = false;
};

// A date window; all four bounds are inclusive. The caller supplies both pairs: the dates match sessions
// filed under a `workout_date`, the instants sessions without one.
struct WorkoutWindow {
  time::Timestamp start_utc;
  time::Timestamp end_utc;
  time::Date start_date;
  time::Date end_date;
};

struct SessionWindowQuery {
  std::optional<WorkoutWindow> window;
  std::optional<SportType> sport_type;
};

namespace workout_repo {

// The day a session counts for, as an SQL expression over `workout_sessions`: the stored `workout_date`,
// else the date of `started_at` shifted by the stored offset, else in the local zone of SQLite ('localtime',
// which follows TZ). The SQL twin of workout_session::Model::effective_workout_date.
extern const std::string_view WORKOUT_DATE_SQL;

// --- lookups by primary key (any owner) ---
FitnessResult<std::optional<workout_set::Model>> find_set(db::Connection& conn, std::int64_t set_id);
FitnessResult<std::optional<workout_session::Model>> get_session(db::Connection& conn, std::int64_t session_id);

// The sets of a session, oldest `created_at` first (not by set number).
FitnessResult<std::vector<workout_set::Model>> list_sets(db::Connection& conn, std::int64_t session_id);
// The sets with these ids, in the database's order. An empty list reads nothing.
FitnessResult<std::vector<workout_set::Model>> list_sets_by_ids(db::Connection& conn,
                                                                std::span<const std::int64_t> set_ids);

// --- owner-scoped sessions ---
// Latest `workout_date` first (undated sessions last), then latest `started_at`; at most `limit` rows.
FitnessResult<std::vector<workout_session::Model>> list_sessions(db::Connection& conn, std::int64_t user_id,
                                                                 std::string_view owner_key, std::uint64_t limit);
// The open session (no `ended_at`) started last.
FitnessResult<std::optional<workout_session::Model>> get_active_session(db::Connection& conn, std::int64_t user_id,
                                                                        std::string_view owner_key);
// The session of a note started last.
FitnessResult<std::optional<workout_session::Model>> get_session_by_note(db::Connection& conn,
                                                                         std::int64_t user_id,
                                                                         std::string_view owner_key,
                                                                         std::int64_t note_id);
// The session with the latest effective day (WORKOUT_DATE_SQL), then the latest start, among those of the
// sport and in the window when given; with `require_sets`, only sessions that have at least one set.
FitnessResult<std::optional<workout_session::Model>> find_session_in_window(db::Connection& conn,
                                                                            std::int64_t user_id,
                                                                            std::string_view owner_key,
                                                                            const SessionWindowQuery& query,
                                                                            bool require_sets);
// The sessions of the sport and in the window when given, earliest effective day (WORKOUT_DATE_SQL) first,
// then earliest start; at most `limit` rows.
FitnessResult<std::vector<workout_session::Model>> list_sessions_in_window(db::Connection& conn,
                                                                           std::int64_t user_id,
                                                                           std::string_view owner_key,
                                                                           const SessionWindowQuery& query,
                                                                           std::uint64_t limit);
// The sets of the owner's sessions among `session_ids`, by session id then set number; at most `limit` rows.
// An empty list reads nothing.
FitnessResult<std::vector<workout_set::Model>> list_sets_for_sessions(db::Connection& conn, std::int64_t user_id,
                                                                      std::string_view owner_key,
                                                                      std::span<const std::int64_t> session_ids,
                                                                      std::uint64_t limit);

// --- changes (inside the caller's transaction) ---
// Nothing when the session exists and is open; SessionNotFound(id) or SessionAlreadyEnded otherwise.
FitnessStatus require_active_session(db::Connection& conn, std::int64_t session_id);
// Inserts the set with `is_pr` false and `created_at` = `clock`'s now; returns the stored row.
FitnessResult<workout_set::Model> add_set(db::Connection& conn, const NewWorkoutSet& set,
                                          const time::Clock& clock = time::system_clock());
// Writes exactly the six columns of `changes` (absent values clear theirs); SetNotFound(id) when the set is
// missing. Returns the stored row.
FitnessResult<workout_set::Model> update_set(db::Connection& conn, std::int64_t set_id,
                                             const WorkoutSetChanges& changes);
// Deletes the owner's sessions of the note with their sets and the personal records of those sets; returns
// the number of sessions deleted. Other records are not recomputed (callers run pr_repo afterwards).
FitnessResult<std::uint64_t> delete_sessions_for_note(db::Connection& conn, std::int64_t user_id,
                                                      std::string_view owner_key, std::int64_t note_id);

// "(dated in [start_date, end_date]) OR (undated and started in [start_utc, end_utc])" over
// `workout_sessions`, dates bound as "YYYY-MM-DD" and instants in their stored form. Runs nothing.
db::Condition workout_window_condition(const WorkoutWindow& window);

}  // namespace workout_repo
}  // namespace orlix::fitness
