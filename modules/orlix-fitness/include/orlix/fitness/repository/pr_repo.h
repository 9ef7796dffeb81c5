// Personal records: derived from an account's workout sets, never entered. A rebuild walks the sets of its
// scope in time order, keeps the running best per exercise and record kind, stores one `personal_records` row
// each time a set beats (or first sets) that best, and marks the sets that set a record with `is_pr`.
//   std::lock_guard records(pr_repo::PR_MUTATION_LOCK);
//   auto tx = db::Transaction::begin(conn);
//   auto marked = pr_repo::recalculate_records(conn, user_id, owner_key, std::nullopt);
//   tx->commit();
// The rebuild runs on the caller's open transaction and its caller holds PR_MUTATION_LOCK, so a failure
// rolled back leaves the previous records and flags. Every database failure is FitnessError::Database.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::fitness::pr_repo {

// Held around every change of workout sets or personal records, process-wide, after the note lock
// (db::notes::NOTE_CONTENT_MUTATION_LOCK) and before the transaction begins. The functions here never take it.
extern std::mutex PR_MUTATION_LOCK;

struct RecordCandidate {
  RecordType record_type = RecordType::Weight;
  float value = 0;
  friend bool operator==(const RecordCandidate&, const RecordCandidate&) = default;
};

// The records one set could hold, at most four, in this order: "weight" (load > 0) or else "reps" (reps > 0);
// "1rm" = weight × (1 + reps / 30) for a strength category with 2 to 10 reps; "longest_distance" and then
// "best_pace" (seconds per km, when timed) for a distance > 0, or else "fastest_time" for a timed set of a
// crossfit or hyrox exercise. 32-bit float arithmetic throughout.
std::vector<RecordCandidate> record_candidates(const workout_set::Model& set, ExerciseCategory category);

// "fastest_time" and "best_pace"; every other kind is better when higher.
bool lower_is_better(RecordType type);

// Replaces the records of the scope — the user, narrowed to `owner_key` when given and to `exercise_ids`
// when given (an empty list does nothing) — and returns the number of sets now marked as holding a record.
// Records carry `achieved_at` = the session's `workout_date` at 12:00 UTC, else its `started_at`, and
// `created_at` = `clock`'s now. Warm-up and failed sets never hold a record.
FitnessResult<std::uint32_t> recalculate_records(db::Connection& conn, std::int64_t user_id,
                                                 std::optional<std::string_view> owner_key,
                                                 std::optional<std::span<const std::int64_t>> exercise_ids,
                                                 const time::Clock& clock = time::system_clock());

// recalculate_records for the ids above 0, sorted and without repeats; 0 at once when none is left.
FitnessResult<std::uint32_t> recalculate_for_exercises(db::Connection& conn, std::int64_t user_id,
                                                       std::optional<std::string_view> owner_key,
                                                       std::span<const std::int64_t> exercise_ids,
                                                       const time::Clock& clock = time::system_clock());

// The user's records (of `owner_key` when given, of every owner key otherwise), latest `achieved_at` first,
// then latest `created_at`; at most `limit`.
FitnessResult<std::vector<personal_record::Model>> list_recent(db::Connection& conn, std::int64_t user_id,
                                                               std::optional<std::string_view> owner_key,
                                                               std::uint64_t limit);

// The best record of one kind on one exercise of the account (`user_id` and `owner_key`): the lowest value
// for the kinds where lower is better, the highest otherwise; none when the account holds no such record.
FitnessResult<std::optional<personal_record::Model>> best_record(db::Connection& conn, std::int64_t user_id,
                                                                 std::string_view owner_key,
                                                                 std::int64_t exercise_id, RecordType type);

}  // namespace orlix::fitness::pr_repo
