/*
 * Changes or deletes one set and keeps what is derived from it in step: the exercise's personal
 * records and, after a deletion, the session's sport. Both operations start with
 * LockedSetChange::begin, then write, rebuild and commit in that order. The exercise and session
 * ids used after the write come from the row that begin returned. Any return before the commit
 * abandons the whole change.
 */
#include "workouts/workout_set_edits.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/add_set_input.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "workouts/fitness_log_target.h"
#include "workouts/workout_set_writes.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;
using SetModel = fitness::workout_set::Model;
namespace workout_repo = fitness::workout_repo;

// The set `set_id` on `conn` (in its transaction when one is open); "Workout set not found" when missing.
WorkoutResult<SetModel> set_or_error(db::Connection& conn, std::int64_t set_id) {
  auto set = workout_repo::find_set(conn, set_id);
  // A failed query and a missing row are separate cases: the first keeps the fitness error's kind,
  // the second is NotFound.
  if (!set) return fitness_failure(set.error());
  if (!*set) return WorkoutFailure(WorkoutFailureKind::NotFound, "Workout set not found");
  return std::move(**set);
}

// The set when its session is the caller's: the checks made before the locks and again inside the transaction.
WorkoutResult<SetModel> owned_set_or_error(db::Connection& conn, const FitnessCaller& caller, std::int64_t set_id) {
  auto set = set_or_error(conn, set_id);
  if (!set) return set;
  // A set has no owner check of its own; it belongs to the caller when its session does.
  if (auto session = fitness::session_or_error(conn, caller.owner_key, caller.user_id, set->session_id); !session) {
    return session.error();
  }
  return set;
}

// Call it after the set is written and before the commit, on the same connection, so that the
// recalculation sees the change and is committed with it. Returns nothing on success.
std::optional<WorkoutFailure> rebuild_records(db::Connection& conn, const FitnessCaller& caller, std::int64_t exercise_id,
                                           const time::Clock& clock) {
  const std::int64_t exercises[] = {exercise_id};
  auto rebuilt = fitness::pr_repo::recalculate_for_exercises(conn, caller.user_id, caller.owner_key, exercises, clock);
  if (!rebuilt) return fitness_failure(rebuilt.error());
  return std::nullopt;
}

// What a set change holds from the first check to the commit: the two locks, in their order, then the
// transaction, on a set that is the caller's before and inside the transaction.
struct LockedSetChange {
  // The locks are deferred, so creating the object takes nothing. Members are destroyed in reverse
  // order: the transaction goes first, while both locks are still held, then the record lock, then
  // the note lock.
  std::unique_lock<std::mutex> note_content{db::notes::NOTE_CONTENT_MUTATION_LOCK, std::defer_lock};
  std::unique_lock<std::mutex> records{fitness::pr_repo::PR_MUTATION_LOCK, std::defer_lock};
  std::optional<db::Transaction> tx;

  // `verb` names the change in the transaction texts: "update", "deletion".
  WorkoutResult<SetModel> begin(db::Connection& conn, const FitnessCaller& caller, std::int64_t set_id, std::string_view verb) {
    // A set that is missing or not the caller's is refused here without waiting for the locks. The
    // row itself is dropped, since it may be stale by the time they are held.
    if (auto owned = owned_set_or_error(conn, caller, set_id); !owned) return owned;
    // insert_workout_sets takes the same two locks in the same order; reversing it in one place
    // could deadlock the two.
    note_content.lock();
    records.lock();
    auto begun = db::Transaction::begin(conn);
    if (!begun) return step_failure(fmt::format("Failed to begin set {}: ", verb), begun.error());
    tx.emplace(std::move(*begun));
    // The set may have been changed or deleted while this thread waited, so the check is repeated
    // and this later row is the one returned.
    return owned_set_or_error(conn, caller, set_id);
  }
  // Needs a successful begin, because `tx` is empty until then.
  std::optional<WorkoutFailure> commit(std::string_view verb) {
    if (auto committed = tx->commit(); !committed) {
      return step_failure(fmt::format("Failed to commit set {}: ", verb), committed.error());
    }
    return std::nullopt;
  }
};

}  // namespace

WorkoutResult<SetModel> update_workout_set(db::Connection& conn, const FitnessCaller& caller, const records::UpdateSetInput& input,
                                           const time::Clock& clock) {
  // Checked before begin, so bad values take no lock and open no transaction.
  if (auto problem = fitness::validate_set_values(input.reps, input.weight_kg, input.rpe, input.duration_seconds,
                                                  input.distance_meters)) {
    return invalid_input(*problem);
  }
  LockedSetChange change;
  auto set = change.begin(conn, caller, input.set_id, "update");
  if (!set) return set;
  const fitness::WorkoutSetChanges changes{.reps = input.reps,
                                           .weight_kg = input.weight_kg,
                                           .rpe = input.rpe,
                                           .duration_seconds = input.duration_seconds,
                                           .distance_meters = input.distance_meters,
                                           .is_warmup = input.is_warmup};
  if (auto written = workout_repo::update_set(conn, input.set_id, changes); !written) return fitness_failure(written.error());
  // The update leaves the exercise alone, so the id read before it is still the right one to
  // rebuild.
  if (auto failed = rebuild_records(conn, caller, set->exercise_id, clock)) return *failed;
  // Read after the rebuild, which can alter the row's record flag, and before the commit, so that
  // a failed read also drops the update.
  auto reread = workout_repo::find_set(conn, input.set_id);
  if (!reread) return fitness_failure(reread.error());
  if (!*reread) return WorkoutFailure(WorkoutFailureKind::NotFound, "Workout set not found after update");
  if (auto failed = change.commit("update")) return *failed;
  return std::move(**reread);
}

WorkoutResult<fitness::workout_session::Model> delete_workout_set(db::Connection& conn, const FitnessCaller& caller,
                                                                  std::int64_t set_id, const time::Clock& clock) {
  LockedSetChange change;
  auto set = change.begin(conn, caller, set_id, "deletion");
  if (!set) return set.error();
  const std::vector<db::SqlValue> id{db::SqlValue(set_id)};
  // Records go before the set they point to, so no record is left referring to a deleted row. Both
  // statements bind the same id.
  if (auto removed = db::execute_bound(conn, "DELETE FROM personal_records WHERE set_id = ?", id); !removed) {
    return fitness_failure(FitnessError::database(removed.error()));
  }
  if (auto removed = db::execute_bound(conn, "DELETE FROM workout_sets WHERE id = ?", id); !removed) {
    return fitness_failure(FitnessError::database(removed.error()));
  }
  // The row is gone from the table, but `set` still holds its exercise and session ids.
  if (auto failed = rebuild_records(conn, caller, set->exercise_id, clock)) return *failed;
  // Must follow the deletion, because the sport may be derived from the exercises of the remaining
  // sets. An ended session comes back unchanged.
  auto session = fitness::refresh_session_sport_in_txn(conn, caller.owner_key, caller.user_id, set->session_id);
  if (!session) return session;
  if (auto failed = change.commit("deletion")) return *failed;
  return session;
}

}  // namespace orlix::workouts
