// Stores the outcome of one AI pass on a note in a single transaction: title, summary, type, metadata text
// and embedding, and, when the pass found a workout, the note's workout session with its sets and the
// personal records that depend on them. The result is applied only while the note is still live, in the
// caller's owner scope and at the content revision the work started from; otherwise nothing is written and
// the outcome is Skipped.
//   auto stored = persist_ai_note_and_fitness_update(conn, update, start_embedding);
//   if (!stored) log(stored.error().text());
//   else if (*stored == AiNoteOutcome::AppliedWithFitnessChange) announce("workouts-updated");
// Takes db::notes::NOTE_CONTENT_MUTATION_LOCK, then fitness::pr_repo::PR_MUTATION_LOCK when fitness rows
// change; callers hold neither. Blocks on the database: call it from the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "enrichment/enrichment_failure.h"
#include "orlix/ai/workout_data.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"

namespace orlix::app {
struct AppHandle;
}

namespace orlix::enrichment {

struct AiNoteUpdate {
  std::string owner_key;
  db::NoteType starting_type = db::NoteType::Voice;  // the note's type when the work began
  std::int64_t user_id = 0;                           // stored with workout sessions
  std::int64_t note_id = 0;
  std::int64_t expected_content_revision = 0;  // the note's content_revision when the work began
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<db::Blob> embedding;  // none or empty: stored empty, then computed in the background
  std::optional<std::string> metadata;
  std::optional<db::NoteType> detected_type;  // taken only when the starting type is voice
  const ai::WorkoutData* workout = nullptr;   // replaces the note's workout session when given
  std::optional<std::string> workout_session_name;
  bool workout_from_flat_list = false;  // build the sets from the exercise list even when there are blocks
  bool remove_workout = false;          // without a workout: delete the note's sessions and rebuild records
};

enum class AiNoteOutcome { Skipped, Applied, AppliedWithFitnessChange };

// Starts the embedding of one note and returns at once; its outcome is only logged.
using StartNoteEmbedding = std::function<void(const std::string& owner_key, std::int64_t note_id)>;

// Fails as NotFound ("Not found: Note not found") or Store ("Failed to begin note/Fitness update: {}", the
// workout persistence's own texts, a database error, ...); nothing is committed then.
EnrichmentResult<AiNoteOutcome> persist_ai_note_and_fitness_update(db::Connection& conn, const AiNoteUpdate& update,
                                                                   const StartNoteEmbedding& start_embedding);

// The state's embedding of one note, detached on the blocking pool: it fills the vector that the write left
// empty. Empty when the state has none.
StartNoteEmbedding single_note_embedding(const app::AppHandle& app);

}  // namespace orlix::enrichment
