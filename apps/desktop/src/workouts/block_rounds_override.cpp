/*
 * Replaces a block's sets with repeated copies of its first round and brings the personal records
 * of the exercises involved up to date. The public function checks the input, then the session,
 * takes two locks and opens the transaction; the inner function does all reading and writing
 * inside it. The old rows are read before they are deleted, since both the pattern and the list of
 * exercises come from them. A failure at any step returns before the commit.
 */
#include "workouts/block_rounds_override.h"

#include <mutex>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "workouts/block_rounds.h"
#include "workouts/workout_set_writes.h"

namespace orlix::workouts {
namespace {

// A clock that reads one instant, for rows that must share their creation time.
class FixedClock final : public time::Clock {
 public:
  explicit FixedClock(time::Timestamp at) : at_(at) {}
  time::Timestamp now() const override { return at_; }

 private:
  time::Timestamp at_;
};

// The exercises of the sets of block `block_index` among `sets`, added to `into`.
void collect_block_exercises(const std::vector<fitness::workout_set::Model>& sets, std::int32_t block_index,
                             std::vector<std::int64_t>& into) {
  // An exercise is added once per set, so the list can hold duplicates, the more so as it is
  // filled from the rows before and after.
  for (const auto& set : sets) {
    if (set.block_index == block_index) into.push_back(set.exercise_id);
  }
}

// In the transaction open on `conn`: replaces the rows of the block with `rounds` rounds of its first round,
// with the records of its exercises rebuilt; returns every set of the session afterwards.
WorkoutResult<std::vector<fitness::workout_set::Model>> rewrite_block(db::Connection& conn, const FitnessCaller& caller,
                                                                      std::int64_t session_id, std::int32_t block_index,
                                                                      std::int32_t rounds, const time::Clock& clock) {
  namespace workout_repo = fitness::workout_repo;
  // The session is checked again here because the caller's first check ran before the locks and
  // the transaction, and the session may have changed in between.
  if (auto session = fitness::session_in_txn_or_error(conn, caller.owner_key, caller.user_id, session_id); !session) {
    return session.error();
  }
  auto before = workout_repo::list_sets(conn, session_id);
  if (!before) return fitness_failure(before.error());
  std::vector<fitness::workout_set::Model> block_rows;  // in creation order, as the list is
  // Rows are copied, not moved, because the full list is needed again for the exercises once the
  // deletes are done.
  for (const auto& set : *before) {
    if (set.block_index == block_index) block_rows.push_back(set);
  }
  // Leaves before the first write; without rows there is no pattern to repeat.
  if (block_rows.empty()) return invalid_input("No sets found for this block");
  const BlockPattern pattern = block_pattern(block_rows);

  const std::vector<db::SqlValue> block_key{db::SqlValue(session_id), db::SqlValue(std::int64_t{block_index})};
  // Must run before the sets are deleted: the subquery finds the records through those sets and
  // would match nothing afterwards.
  if (auto removed = db::execute_bound(conn,
                                       "DELETE FROM personal_records WHERE set_id IN (SELECT id FROM workout_sets"
                                       " WHERE session_id = ? AND block_index = ?)",
                                       block_key);
      !removed) {
    return database_failure(removed.error());
  }
  if (auto removed = db::execute_bound(conn, "DELETE FROM workout_sets WHERE session_id = ? AND block_index = ?",
                                       block_key);
      !removed) {
    return database_failure(removed.error());
  }
  // The real clock is read once here, so all new rows get the same instant however long the
  // inserts take. The record rebuild below uses the real clock again.
  const FixedClock created(clock.now());
  for (const auto& set : block_round_sets(pattern, session_id, block_index, rounds)) {
    if (auto added = workout_repo::add_set(conn, set, created); !added) return fitness_failure(added.error());
  }

  // Read back from the database so that the answer holds the new rows as stored, along with the
  // session's other sets.
  auto after = workout_repo::list_sets(conn, session_id);
  if (!after) return fitness_failure(after.error());
  std::vector<std::int64_t> exercises;
  // The old rows count too, since an exercise may vanish from the block. If round 1 has exercise 5
  // and round 2 has 5 and 9, the rewrite drops 9; its records were deleted above and only this
  // list gets them rebuilt.
  collect_block_exercises(*before, block_index, exercises);
  collect_block_exercises(*after, block_index, exercises);
  if (auto rebuilt = fitness::pr_repo::recalculate_for_exercises(conn, caller.user_id, caller.owner_key, exercises,
                                                                 clock);
      !rebuilt) {
    return fitness_failure(rebuilt.error());
  }
  return std::move(*after);
}

}  // namespace

WorkoutResult<std::vector<fitness::workout_set::Model>> override_block_rounds_of(db::ConnectionPool& db,
                                                                                 const FitnessCaller& caller,
                                                                                 std::int64_t session_id,
                                                                                 std::int32_t block_index,
                                                                                 std::int32_t rounds,
                                                                                 const time::Clock& clock) {
  // Range checks need no connection, so bad input is refused before one is taken from the pool.
  if (block_index < 1 || block_index > kMaxBlockIndex) return invalid_input("Block index must be between 1 and 1000");
  if (rounds < 1 || rounds > kMaxBlockRounds) return invalid_input("Rounds must be between 1 and 20");
  auto conn = db.acquire();
  if (!conn) return database_failure(conn.error());
  // Checked ahead of the locks, so a caller with no right to the session is turned away without
  // waiting for them.
  if (auto session = fitness::session_or_error(**conn, caller.owner_key, caller.user_id, session_id); !session) {
    return session.error();
  }
  // Code that needs both locks must take them in this order, or two threads could each wait for
  // the other. Both are declared before the transaction and so are released after it has ended,
  // whether by commit or by an early return.
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(**conn);
  if (!tx) return step_failure("Failed to begin block update: ", tx.error());
  auto rewritten = rewrite_block(**conn, caller, session_id, block_index, rounds, clock);
  // Returning here destroys the transaction uncommitted, which undoes the deletes and inserts made
  // so far.
  if (!rewritten) return rewritten.error();
  if (auto committed = tx->commit(); !committed) {
    return step_failure("Failed to commit block update: ", committed.error());
  }
  return rewritten;
}

}  // namespace orlix::workouts
