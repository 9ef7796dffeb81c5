/*
 * Checks a batch of sets and stores it in one session. checked_batch_session works on the input
 * alone and returns the session id that all the sets share; that id is then meant for
 * add_set_batch, which confirms the session and the exercises against the database before
 * inserting. add_set_batch does not repeat the input checks, so the order of the two calls
 * matters.
 */
#include "workouts/set_batch.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "orlix/db/bound_query.h"

namespace orlix::workouts {
namespace {

// The distinct exercises of a batch may all be used by the caller: shared rows, or custom rows of the caller's
// own user and owner key. "Exercise not found" otherwise.
WorkoutResult<bool> batch_exercises_usable(db::Connection& conn, const std::vector<records::AddSetInput>& inputs,
                                           const FitnessCaller& caller) {
  // Duplicates are removed because the query counts exercise rows, not sets. A batch using
  // exercises 3, 3 and 7 needs a count of 2; comparing with the 3 inputs would refuse a valid
  // batch.
  std::unordered_set<std::int64_t> distinct;
  for (const auto& input : inputs) distinct.insert(input.exercise_id);
  std::vector<db::SqlValue> params;
  for (std::int64_t id : distinct) params.emplace_back(id);
  params.emplace_back(caller.user_id);
  params.emplace_back(caller.owner_key);
  // The parentheses around the OR keep the id list binding on both alternatives. Without them AND
  // would bind tighter, and all of the caller's custom exercises would be counted, whether in the
  // batch or not. The values are bound in the same order: ids, user, owner key.
  const std::string sql = "SELECT COUNT(*) FROM exercises WHERE id IN (" + db::sql_placeholders(distinct.size()) +
                          ") AND (is_custom = 0 OR (user_id = ? AND owner_key = ?))";
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return database_failure(row.error());
  const std::int64_t found = *row ? (**row).values().at(0).as_integer() : 0;
  // An id that does not exist and one that belongs to someone else both lower the count, so they
  // give the same answer.
  if (found != static_cast<std::int64_t>(distinct.size())) {
    return WorkoutFailure(WorkoutFailureKind::NotFound, "Exercise not found");
  }
  return true;
}

// A new set starts as not failed whatever the input holds; members not named here keep their
// defaults.
fitness::NewWorkoutSet new_set_of(const records::AddSetInput& input) {
  return fitness::NewWorkoutSet{
      .session_id = input.session_id,
      .exercise_id = input.exercise_id,
      .set_number = input.set_number,
      .block_index = input.block_index,
      .block_label = input.block_label,
      .round_number = input.round_number,
      .sequence_number = input.sequence_number,
      .reps = input.reps,
      .weight_kg = input.weight_kg,
      .rpe = input.rpe,
      .duration_seconds = input.duration_seconds,
      .distance_meters = input.distance_meters,
      .is_warmup = input.is_warmup,
      .is_failed = false,
  };
}

}  // namespace

WorkoutResult<std::int64_t> checked_batch_session(const std::vector<records::AddSetInput>& inputs) {
  // Has to come before front() below, which needs at least one element. 120 sets pass, 121 do not.
  if (inputs.empty() || inputs.size() > kMaxBatchSets) {
    return invalid_input(fmt::format("A workout batch must contain between 1 and {} sets", kMaxBatchSets));
  }
  for (const auto& input : inputs) {
    // The first invalid set decides the message; later ones are not looked at.
    if (auto problem = input.validate()) return invalid_input(*problem);
  }
  const std::int64_t session_id = inputs.front().session_id;
  if (std::any_of(inputs.begin(), inputs.end(), [&](const auto& input) { return input.session_id != session_id; })) {
    return invalid_input("All workout sets must belong to the same session");
  }
  return session_id;
}

WorkoutResult<fitness::InsertedWorkoutSets> add_set_batch(db::Connection& conn, const FitnessCaller& caller,
                                                    std::int64_t session_id, const std::vector<records::AddSetInput>& inputs,
                                                          const time::Clock& clock) {
  // The session is looked up by owner key and user as well as id, and before the exercises, so its
  // error wins when both would fail.
  if (auto session = fitness::session_or_error(conn, caller.owner_key, caller.user_id, session_id); !session) {
    return session.error();
  }
  if (auto usable = batch_exercises_usable(conn, inputs, caller); !usable) return usable.error();
  std::vector<fitness::NewWorkoutSet> sets;
  sets.reserve(inputs.size());
  for (const auto& input : inputs) sets.push_back(new_set_of(input));
  // The session id is passed beside sets that each carry their own, which is why the batch must
  // have been checked for a single session.
  auto stored = fitness::insert_workout_sets(conn, std::move(sets), caller.owner_key, caller.user_id, session_id, clock);
  if (!stored) return stored.error();
  return std::move(*stored);
}

}  // namespace orlix::workouts
