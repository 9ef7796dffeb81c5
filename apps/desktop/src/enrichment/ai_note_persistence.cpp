/*
 * Checks that a note is still as the work found it, then writes the AI result and the workout rows
 * over one connection and commits them together. The exercise catalogue is prepared first, ahead
 * of the locks and the transaction. Inside them the order is revision check, note columns, fitness
 * rows, commit; a failing step returns before the commit. A missing embedding is started only once
 * the transaction and both locks are gone.
 */
#include "enrichment/ai_note_persistence.h"

#include <mutex>
#include <vector>

#include "app/app_handle.h"
#include "workouts/note_workout.h"
#include "orlix/core/log.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kPersistTarget = "orlix_desktop::commands::notes";

// A failed step of the transaction: the lower layer's error under the step's lead.
template <DescribedError E>
EnrichmentFailure failure(std::string lead, E cause) {
  return EnrichmentFailure(EnrichmentFailureKind::Store, std::move(lead), std::move(cause));
}

// The note is live, in the owner's scope and still at the revision the work started from.
Result<bool> note_unchanged(db::Connection& conn, const AiNoteUpdate& update) {
  // The owner filter's SQL ends the WHERE clause, so its parameters go after the note id and the
  // revision; another order would bind values to the wrong placeholders.
  const db::Condition owner = db::notes::owner_scope_filter(update.owner_key);
  std::vector<db::SqlValue> params{update.note_id, update.expected_content_revision};
  params.insert(params.end(), owner.params.begin(), owner.params.end());
  auto row = db::query_first_row(
      conn,
      "SELECT notes.id FROM notes WHERE notes.id = ? AND notes.deleted_at IS NULL AND notes.content_revision = ? "
      "AND " + owner.sql + " LIMIT 1",
      params);
  if (!row) return std::move(row).error();
  // No row is an answer, not an error: the caller turns false into Skipped.
  return row->has_value();
}

// A meeting note keeps the meeting flow's type; what the pass found is written column by column, none of
// it as a content change.
Status write_meeting_note(db::Connection& conn, const db::NoteRepository& notes, const AiNoteUpdate& update,
                          const db::Blob& embedding) {
  auto stored = notes.get_by_id_in_txn(conn, update.owner_key, update.note_id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Note not found");
  if (update.title || update.summary) {
    auto written = notes.update_title_summary(conn, update.owner_key, update.note_id, update.title, update.summary);
    if (!written) return std::move(written).error();
  }
  if (update.metadata) {
    auto written = notes.replace_metadata(conn, update.owner_key, update.note_id, *update.metadata);
    if (!written) return std::move(written).error();
  }
  // Only the embedding is set here, because the other columns were written above; a detected type
  // is dropped for a meeting note.
  auto done = notes.apply_ai_result_on(conn, update.owner_key, update.note_id, {.embedding = embedding});
  if (!done) return std::move(done).error();
  return ok();
}

Status write_note(db::Connection& conn, const db::NoteRepository& notes, const AiNoteUpdate& update,
                  const db::Blob& embedding) {
  if (update.starting_type == db::NoteType::Meeting) return write_meeting_note(conn, notes, update, embedding);
  // The detected type passes only for a note that began as Voice. A Keyboard note whose text is
  // detected as Workout gets nullopt here, though its workout rows are still written by
  // write_fitness.
  const db::NoteAiResult result{
      .title = update.title,
      .summary = update.summary,
      .note_type = update.starting_type == db::NoteType::Voice ? update.detected_type : std::nullopt,
      .metadata = update.metadata,
      .embedding = embedding,
  };
  auto done = notes.apply_ai_result_on(conn, update.owner_key, update.note_id, result);
  if (!done) return std::move(done).error();
  return ok();
}

// A given workout takes precedence over remove_workout: with both set, only the replacement runs
// and the deletion below is not reached.
EnrichmentResult<void> write_fitness(db::Connection& conn, const AiNoteUpdate& update) {
  if (update.workout != nullptr) {
    auto saved = workouts::persist_note_workout(conn, update.owner_key, *update.workout, update.user_id, update.note_id,
                                      update.workout_session_name, update.workout_from_flat_list);
    if (!saved) return failure_as(EnrichmentFailureKind::Store, saved.error());
    return {};
  }
  if (!update.remove_workout) return {};
  if (auto deleted = fitness::workout_repo::delete_sessions_for_note(conn, update.user_id, update.owner_key,
                                                                     update.note_id);
      !deleted) {
    return failure("Failed to remove workout history: ", deleted.error());
  }
  // Runs after the deletion, since a recalculation before it would still count the removed
  // sessions.
  if (auto rebuilt = fitness::pr_repo::recalculate_records(conn, update.user_id, update.owner_key, std::nullopt);
      !rebuilt) {
    return failure("Failed to recalculate personal records: ", rebuilt.error());
  }
  return {};
}

}  // namespace

EnrichmentResult<AiNoteOutcome> persist_ai_note_and_fitness_update(db::Connection& conn, const AiNoteUpdate& update,
                                                                   const StartNoteEmbedding& start_embedding) {
  // Tells whether fitness rows may change, not whether they did: a removal that finds no session
  // still takes the records lock and reports AppliedWithFitnessChange.
  const bool fitness_change = update.workout != nullptr || update.remove_workout;
  if (update.workout != nullptr) {
    if (auto seeded = fitness::exercise_repo::ensure_catalog_seeded(conn, fitness::catalog_exercises()); !seeded) {
      return failure("Failed to prepare exercise catalogue: ", seeded.error());
    }
  }

  // An embedding with zero bytes counts as not given, so it too is stored empty and computed
  // afterwards.
  const bool embedding_given = update.embedding && !update.embedding->bytes.empty();
  {
    // Locals are destroyed in reverse order, so the transaction ends before the records lock and
    // this lock are released. Keep tx declared after both.
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    std::unique_lock<std::mutex> records;
    if (fitness_change) records = std::unique_lock(fitness::pr_repo::PR_MUTATION_LOCK);

    auto tx = db::Transaction::begin(conn);
    if (!tx) return failure("Failed to begin note/Fitness update: ", tx.error());

    // Checked under the lock and inside the transaction, so no writer that takes the same lock can
    // change the note between this check and the writes below.
    auto unchanged = note_unchanged(conn, update);
    if (!unchanged) return store_failure(unchanged.error());
    if (!*unchanged) {
      // Rolled back explicitly so that a failing rollback is reported instead of passing for a
      // skip.
      if (auto rolled_back = tx->rollback(); !rolled_back) {
        return failure("Failed to roll back stale AI update: ", rolled_back.error());
      }
      log::info(kPersistTarget,
                "Skipped delayed AI result because note content changed note_id={} expected_content_revision={}",
                update.note_id, update.expected_content_revision);
      return AiNoteOutcome::Skipped;
    }

    const db::NoteRepository notes;
    if (auto written = write_note(conn, notes, update, embedding_given ? *update.embedding : db::Blob{}); !written) {
      return store_failure(written.error());
    }
    if (auto fitness = write_fitness(conn, update); !fitness) return fitness.error();
    if (auto committed = tx->commit(); !committed) {
      return failure("Failed to commit note/Fitness update: ", committed.error());
    }
  }
  // The callback may be an empty std::function, and calling one would throw, hence the second
  // test.
  if (!embedding_given && start_embedding) start_embedding(update.owner_key, update.note_id);
  return fitness_change ? AiNoteOutcome::AppliedWithFitnessChange : AiNoteOutcome::Applied;
}

StartNoteEmbedding single_note_embedding(const app::AppHandle& app) {
  if (!app.state->ensure_single_note_embedding()) return {};
  // The runtime is captured by address and must outlive the returned function. The inner lambda
  // copies the owner key, because the caller's reference may be gone when the blocking job runs.
  return [runtime = &app.runtime, state = app.state](const std::string& owner_key, std::int64_t note_id) {
    runtime->run_blocking(
        [state, owner_key, note_id] { state->ensure_single_note_embedding()(*state->db(), owner_key, note_id); });
  };
}

}  // namespace orlix::enrichment
