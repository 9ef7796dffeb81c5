#include "enrichment/note_debrief.h"

#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "auth_store/auth_store.h"
#include "orlix/ai/processor.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "records/no_ai_processor.h"

namespace orlix::enrichment {
namespace {

using Kind = EnrichmentFailureKind;

// The note's transcript as stored before the model call.
EnrichmentResult<std::string> note_transcription(const app::AppState& state, const std::string& owner_key,
                                                 std::int64_t note_id) {
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto note = db::NoteRepository().get_with_data(**conn, owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return EnrichmentFailure(Kind::NotFound, "Note not found");
  return std::move((*note)->transcription_text);
}

// Merged into the metadata as it is now, not as it was before the model call, so that a speaker rename or an
// enrichment stored meanwhile is kept.
EnrichmentResult<std::monostate> store_debrief(const app::AppState& state, const std::string& owner_key,
                                               std::int64_t note_id, const ai::DebriefResult& debrief) {
  const db::NoteRepository notes;
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  auto note = notes.get_by_id(**conn, owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return store_failure(error::Error::not_found("Note not found"));
  const std::string metadata = ai::merge_debrief_into_metadata((*note)->metadata, debrief);
  if (auto stored = notes.replace_metadata(**conn, owner_key, note_id, metadata); !stored) {
    return store_failure(stored.error());
  }
  return std::monostate();
}

}  // namespace

EnrichmentResult<ai::DebriefResult> generate_note_debrief(const app::AppState& state, std::int64_t note_id) {
  // Held for the whole run, the model call included, so the processor cannot be replaced under it.
  const auto processor = state.ai_processor()->read();
  const std::string owner_key = state.auth_store()->local_owner_key();
  auto transcription = note_transcription(state, owner_key, note_id);
  if (!transcription) return transcription.error();
  if (text::is_blank(*transcription)) return EnrichmentFailure(Kind::InvalidInput, "Note has no transcription");
  if (!*processor) return EnrichmentFailure(Kind::Failed, std::string(records::kNoAiProcessorText));

  // A failed debrief writes nothing: an empty one stored now would replace a good earlier debrief.
  auto debrief = (*processor)->generate_debrief(*transcription);
  if (!debrief) return EnrichmentFailure(Kind::Failed, "Debrief generation failed: ", debrief.error());
  if (auto stored = store_debrief(state, owner_key, note_id, *debrief); !stored) return stored.error();
  return std::move(*debrief);
}

}  // namespace orlix::enrichment
