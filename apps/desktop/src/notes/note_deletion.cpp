/*
 * Removes a note and the rows derived from it inside one database transaction. Each step runs on
 * the same connection and returns at its first error, which leaves the transaction uncommitted
 * when it goes out of scope. The note goes first, so a missing note ends the call before its tasks
 * or workouts are touched, and the personal records come last because they are recomputed from
 * what remains.
 */
#include "notes/note_deletion.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "notes/note_pages.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::notes {
namespace {

using Kind = NoteFailureKind;

// A step of the deletion that failed: its error, of whatever type (the tasks' and the fitness records' errors
// are their own), under the step's own words.
template <DescribedError StepError>
NoteFailure step_failure(std::string_view step, const StepError& e) {
  return NoteFailure(Kind::Store, std::string(step), e);
}

}  // namespace

NoteResult<std::monostate> delete_note_with_derived(const app::AppState& state, const std::string& owner_key,
                                                    std::int64_t id) {
  const std::int64_t user_id = state.user().id;
  // Taken before the connection and declared first, so it is released last: the lock still holds
  // while the transaction ends and the connection is given back.
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto tx = db::Transaction::begin(**conn);
  if (!tx) return NoteFailure(Kind::Store, database_text(tx.error()));
  if (auto deleted = db::NoteRepository(state.clock()).soft_delete_in_txn(**conn, owner_key, id); !deleted) {
    return failure_of(deleted.error(), Kind::NotFound, Kind::Store);
  }
  if (auto tasks = tasks::TaskRepository(state.clock()).delete_by_note_id_on(**conn, id, user_id); !tasks) {
    return step_failure("Failed to delete note tasks: ", tasks.error());
  }
  if (auto workouts = fitness::workout_repo::delete_sessions_for_note(**conn, user_id, owner_key, id); !workouts) {
    return step_failure("Failed to delete note workout: ", workouts.error());
  }
  // Must follow the workout deletion on this same connection, where the uncommitted deletes are
  // already visible; run earlier, it would still count the deleted sessions.
  if (auto rebuilt = fitness::pr_repo::recalculate_records(**conn, user_id, std::string_view(owner_key),
                                                           std::nullopt, state.clock());
      !rebuilt) {
    return step_failure("Failed to rebuild personal records: ", rebuilt.error());
  }
  if (auto committed = tx->commit(); !committed) {
    return NoteFailure(Kind::Store, "Failed to commit note deletion: " + database_text(committed.error()));
  }
  return std::monostate{};
}

}  // namespace orlix::notes
