#include "workouts/note_workout_save.h"

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/json/convert.h"

namespace orlix::workouts {
namespace {

// The note's metadata object with the workout written by the editor; metadata that is absent, not JSON or
// not an object is replaced by an object holding only the three workout keys.
WorkoutResult<std::string> metadata_with_workout(const std::optional<std::string>& stored, const ai::WorkoutData& workout) {
  json::Value object = json::Value::object();
  if (stored) {
    auto parsed = json::parse_value(*stored);
    if (parsed && parsed->is_object()) object = std::move(*parsed);
  }
  // Written with the record's own writer (32-bit floats as such, absent values as null), then held as a value.
  auto encoded = json::parse_value(json::to_text(workout));
  if (!encoded) return step_failure("Failed to encode workout: ", encoded.error());
  object["workout"] = std::move(*encoded);
  object["workoutReview"] = false;
  object["workoutSource"] = "manual";
  return json::json_value_to_string(object);
}

// In the transaction open on `conn`: the note's metadata, then its workout session.
WorkoutResult<PersistedWorkout> write_note_workout(db::Connection& conn, const FitnessCaller& caller,
                                                   const SaveNoteWorkoutInput& input, const ai::WorkoutData& workout) {
  const db::NoteRepository notes;
  auto note = notes.get_by_id_in_txn(conn, caller.owner_key, input.note_id);
  if (!note) return failure_of(note.error(), WorkoutFailureKind::NotFound, WorkoutFailureKind::Store);
  if (!*note || (*note)->deleted_at) return WorkoutFailure(WorkoutFailureKind::NotFound, "Note not found");

  auto metadata = metadata_with_workout((*note)->metadata, workout);
  if (!metadata) return metadata.error();
  if (auto updated = notes.update_metadata(conn, caller.owner_key, input.note_id, *metadata); !updated) {
    return step_failure("Workout note could not be updated: ", updated.error());
  }
  const std::optional<std::string> session_name = input.session_name ? input.session_name : (*note)->title;
  auto persisted = persist_note_workout(conn, caller.owner_key, workout, caller.user_id, input.note_id, session_name,
                                        true);
  if (!persisted) return persisted.error();
  return std::move(*persisted);
}

}  // namespace

WorkoutResult<PersistedWorkout> save_workout_to_note(db::Connection& conn, const FitnessCaller& caller,
                                                     const SaveNoteWorkoutInput& input) {
  auto workout = workout_data_from_editor(input);
  if (!workout) return workout.error();
  if (auto seeded = fitness::exercise_repo::ensure_catalog_seeded(conn, fitness::catalog_exercises()); !seeded) {
    return step_failure("Failed to prepare exercise catalogue: ", seeded.error());
  }

  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return step_failure("Failed to begin workout update: ", tx.error());
  auto saved = write_note_workout(conn, caller, input, *workout);
  if (!saved) return saved.error();
  if (auto committed = tx->commit(); !committed) {
    return step_failure("Failed to commit workout update: ", committed.error());
  }
  return saved;
}

}  // namespace orlix::workouts
