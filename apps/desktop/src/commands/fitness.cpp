// The fitness commands: a note's workout saved from the editor into the note's metadata and the fitness tables.
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/note_workout.h"
#include "commands/records/fitness_responses.h"
#include "commands/workout_editor.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kWorkoutsUpdatedEvent = "workouts-updated";
constexpr std::string_view kFitnessTarget = "orlix_desktop_lib::commands::fitness";

// The note's metadata object with the workout written by the editor; metadata that is absent, not JSON or
// not an object is replaced by an object holding only the three workout keys.
Outcome<std::string> metadata_with_workout(const std::optional<std::string>& stored, const ai::WorkoutData& workout) {
  json::Value object = json::Value::object();
  if (stored) {
    auto parsed = json::parse_value(*stored);
    if (parsed && parsed->is_object()) object = std::move(*parsed);
  }
  // Written with the record's own writer (32-bit floats as such, absent values as null), then held as a value.
  auto encoded = json::parse_value(json::to_text(workout));
  if (!encoded) return CommandError("Failed to encode workout: " + encoded.error().to_string());
  object["workout"] = std::move(*encoded);
  object["workoutReview"] = false;
  object["workoutSource"] = "manual";
  return json::json_value_to_string(object);
}

std::string saved_workout_reply(PersistedWorkout saved) {
  std::string out;
  json::ObjectWriter reply(out);
  json::write(reply.key("session"), session_response(std::move(saved.session)));
  reply.field_u64("sets_created", saved.sets_created);
  reply.field_u64("record_sets", saved.record_sets);
  reply.close();
  return out;
}

Reply save_note_workout(const CommandCall& call) {
  auto input = require_arg<SaveNoteWorkoutInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  const std::int64_t user_id = state.user().id;
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();

  auto workout = workout_data_from_editor(*input);
  if (!workout) return CommandError(workout.error());

  if (auto seeded = fitness::exercise_repo::ensure_catalog_seeded(**conn, fitness::catalog_exercises()); !seeded) {
    return CommandError("Failed to prepare exercise catalogue: " + seeded.error().to_string());
  }

  PersistedWorkout saved;
  {
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
    auto tx = db::Transaction::begin(**conn);
    if (!tx) return CommandError("Failed to begin workout update: " + tx.error().to_string());

    const db::NoteRepository notes;
    auto note = notes.get_by_id_in_txn(**conn, owner_key, input->note_id);
    if (!note) return note.error();
    if (!*note || (*note)->deleted_at) return CommandError("Note not found");

    auto metadata = metadata_with_workout((*note)->metadata, *workout);
    if (!metadata) return metadata.error();
    if (auto updated = notes.update_metadata(**conn, owner_key, input->note_id, *metadata); !updated) {
      return CommandError("Workout note could not be updated: " + updated.error().to_string());
    }

    const std::optional<std::string> session_name = input->session_name ? input->session_name : (*note)->title;
    auto persisted = persist_note_workout(**conn, owner_key, *workout, user_id, input->note_id, session_name, true);
    if (!persisted) return CommandError(persisted.error());

    if (auto committed = tx->commit(); !committed) {
      return CommandError("Failed to commit workout update: " + committed.error().to_string());
    }
    if (auto sent = call.app.platform.events.emit(kWorkoutsUpdatedEvent, json::Value(nullptr)); !sent) {
      log::warn(kFitnessTarget, "Could not announce saved workout: {}", sent.error().to_string());
    }
    saved = std::move(*persisted);
  }
  return JsonText{saved_workout_reply(std::move(saved))};
}

}  // namespace

void register_fitness_commands(CommandRegistry& registry) {
  // save_note_workout {input: SaveNoteWorkoutInput} -> {"session","sets_created","record_sets"}; stores the
  // editor's workout in the note's metadata and replaces the note's workout session; emits "workouts-updated".
  registry.add("save_note_workout", save_note_workout);
}

}  // namespace orlix::commands
