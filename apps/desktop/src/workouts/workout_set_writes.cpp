/*
 * Adds a batch of sets to an open session as one unit, and supplies the ownership check and sport
 * refresh that other session and set operations share. The insert takes the locks, opens the
 * transaction and checks the session, then adds the rows, rebuilds records, refreshes the sport
 * and reads the rows back before committing. The helpers neither lock nor commit, so their writes
 * last only as the caller's transaction decides.
 */
#include "workouts/workout_set_writes.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "records/collection_helpers.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"
#include "orlix/fitness/repository/pr_repo.h"

namespace orlix::fitness {
namespace {

using workouts::database_failure;
using workouts::invalid_input;
using workouts::step_failure;
using workouts::WorkoutFailure;
using workouts::WorkoutFailureKind;

WorkoutFailure failure(const FitnessError& e) { return workouts::fitness_failure(e); }

// The categories of the exercises that the session's sets use, one per exercise.
FitnessResult<std::vector<ExerciseCategory>> session_exercise_categories(db::Connection& conn,
                                                                         std::int64_t session_id) {
  // The subquery counts an exercise once however many sets use it: sets of exercises 4, 4, 4 and 9
  // give two entries. Two exercises of the same category still give that category twice.
  auto rows = db::query_rows(conn,
                             "SELECT * FROM exercises WHERE id IN"
                             " (SELECT DISTINCT exercise_id FROM workout_sets WHERE session_id = ?)",
                             {db::SqlValue(session_id)});
  if (!rows) return FitnessError::database(rows.error());
  std::vector<ExerciseCategory> categories;
  categories.reserve(rows->size());
  for (const auto& row : *rows) {
    // One unreadable row fails the whole list, so a sport is never derived from part of the
    // exercises.
    auto exercise = exercise::kMapping.read(row);
    if (!exercise) return FitnessError::database(exercise.error());
    categories.push_back(exercise->category);
  }
  return categories;
}

}  // namespace

workouts::WorkoutResult<workout_session::Model> session_or_error(db::Connection& conn, std::string_view owner_key,
                                                                 std::int64_t user_id, std::int64_t session_id) {
  auto session = workout_repo::get_session(conn, session_id);
  if (!session) return failure(session.error());
  // The empty case is tested first because the other two tests dereference the session. A missing
  // session and another owner's get the same answer, so the caller can't tell them apart.
  if (!*session || (*session)->user_id != user_id || (*session)->owner_key != owner_key) {
    return WorkoutFailure(WorkoutFailureKind::NotFound, std::string(kWorkoutSessionNotFound));
  }
  return std::move(**session);
}

// Statements on `conn` run inside whatever transaction is open on it, so the check is the same.
workouts::WorkoutResult<workout_session::Model> session_in_txn_or_error(db::Connection& conn, std::string_view owner_key,
                                                                        std::int64_t user_id, std::int64_t session_id) {
  return session_or_error(conn, owner_key, user_id, session_id);
}

// Run it after the sets have changed. It writes only when the session is open and the derived
// sport differs from the stored one; otherwise the session comes back as read.
workouts::WorkoutResult<workout_session::Model> refresh_session_sport_in_txn(db::Connection& conn, std::string_view owner_key,
                                                            std::int64_t user_id, std::int64_t session_id) {
  auto session = session_in_txn_or_error(conn, owner_key, user_id, session_id);
  if (!session) return session;
  // An ended session keeps its sport, which protects a choice made through correct_workout_sport.
  if (session->ended_at) return session;

  std::optional<SportType> sport;
  // The name takes precedence; the exercises are queried only when there is no name or it suggests
  // no sport.
  if (session->name) sport = detect_sport_in_text(*session->name);
  if (!sport) {
    auto categories = session_exercise_categories(conn, session_id);
    if (!categories) return failure(categories.error());
    sport = sport_from_exercise_categories(*categories);
  }
  if (*sport == session->sport_type) return session;

  auto stored = workout_repo::get_session(conn, session_id);
  if (!stored) return failure(stored.error());
  if (!*stored) return failure(FitnessError::session_not_found(session_id));
  auto changes = workout_session::kMapping.change_set_of(**stored);
  changes.set("sport_type", *sport);
  auto written = workout_session::kMapping.update(conn, changes);
  if (!written) return database_failure(written.error());
  return std::move(*written);
}

workouts::WorkoutResult<InsertedWorkoutSets> insert_workout_sets(db::Connection& conn, std::vector<NewWorkoutSet> sets,
                                                                 std::string_view owner_key, std::int64_t user_id,
                                                                 std::int64_t session_id, const time::Clock& clock) {
  // Refused before any lock is taken.
  if (sets.empty()) return invalid_input("At least one workout set is required");

  // Declared before the transaction, so on every return the transaction is destroyed first and the
  // locks are released after it.
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  std::lock_guard records(pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return step_failure("Failed to begin set update: ", tx.error());

  if (auto session = session_in_txn_or_error(conn, owner_key, user_id, session_id); !session) {
    return session.error();
  }
  // Comes after the ownership check, so another owner's session is reported as not found and its
  // state isn't revealed.
  if (auto active = workout_repo::require_active_session(conn, session_id); !active) return failure(active.error());

  // `ids` keeps the order of the input, while `exercise_ids` drops repeats: three sets of
  // exercises 4, 4 and 9 give three ids but two exercises to rebuild.
  std::vector<std::int64_t> ids;
  ids.reserve(sets.size());
  std::unordered_set<std::int64_t> exercise_ids;
  for (const NewWorkoutSet& set : sets) {
    auto stored = workout_repo::add_set(conn, set, clock);
    if (!stored) return failure(stored.error());
    ids.push_back(stored->id);
    exercise_ids.insert(stored->exercise_id);
  }

  const std::vector<std::int64_t> exercises(exercise_ids.begin(), exercise_ids.end());
  // Rebuilt once after all rows are in, so each exercise's records take the whole batch into
  // account.
  if (auto rebuilt = pr_repo::recalculate_for_exercises(conn, user_id, owner_key, exercises, clock); !rebuilt) {
    return failure(rebuilt.error());
  }

  auto session = refresh_session_sport_in_txn(conn, owner_key, user_id, session_id);
  if (!session) return session.error();

  // The rows returned by add_set predate the record rebuild, so they are read again to pick up its
  // changes.
  auto reloaded = workout_repo::list_sets_by_ids(conn, ids);
  if (!reloaded) return failure(reloaded.error());
  // Keyed by id so that the result doesn't depend on the order in which the query returns rows.
  // The id is copied before its row is moved from.
  std::unordered_map<std::int64_t, workout_set::Model> by_id;
  for (auto& row : *reloaded) {
    const std::int64_t id = row.id;
    by_id.emplace(id, std::move(row));
  }
  // Puts the rows back in insertion order. A failure here returns before the commit, so the new
  // sets aren't kept.
  auto in_order = records::take_inserted_workout_sets(ids, std::move(by_id));
  if (!in_order) return WorkoutFailure(WorkoutFailureKind::NotFound, in_order.error());

  if (auto committed = tx->commit(); !committed) {
    return step_failure("Failed to commit set update: ", committed.error());
  }
  return InsertedWorkoutSets{std::move(*session), std::move(*in_order)};
}

}  // namespace orlix::fitness
