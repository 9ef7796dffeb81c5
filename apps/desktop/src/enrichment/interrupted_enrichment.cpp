#include "enrichment/interrupted_enrichment.h"

#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/logging.h"
#include "enrichment/retried_note_enrichment.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/note_recordings.h"
#include "records/capture_text.h"

namespace orlix::enrichment {

namespace {

using InterruptedNotes = std::vector<db::NoteRecordingRepository::TranscribedPendingNote>;

// The owner's interrupted notes; none (logged) when they cannot be listed.
InterruptedNotes list_interrupted_notes(const app::AppState& state, const std::string& owner_key) {
  auto listed = [&]() -> Result<InterruptedNotes> {
    auto conn = state.db()->acquire();
    if (!conn) return conn.error();
    return db::NoteRecordingRepository(state.clock()).list_transcribed_pending_notes(**conn, owner_key);
  }();
  if (!listed) {
    log::warn(app::kAppTarget, "Interrupted enrichments could not be listed: {}", listed.error().to_string());
    return {};
  }
  return std::move(*listed);
}

void enrich_interrupted_notes(const app::AppHandle& app, const std::string& owner_key,
                              const InterruptedNotes& listed) {
  const app::AppState& state = *app.state;
  const RetryPass pass = current_retry_pass(state, owner_key);
  RetryPassCounters counters;
  for (const auto& pending : listed) {
    // A redacted transcript no longer holds the words an enrichment needs.
    if (pending.transcript == records::kRedactedText) continue;
    auto claim = state.capture().claim_note_transcription(pending.note.id);
    if (!claim) continue;  // another pass holds it
    enrich_retried_note(app, pass, pending.note, pending.transcript, counters);
  }
}

}  // namespace

void resume_interrupted_enrichments(const app::AppHandle& app, std::string owner_key) {
  const app::AppState& state = *app.state;
  if (!state.db()) return;
  InterruptedNotes listed = list_interrupted_notes(state, owner_key);
  if (listed.empty()) return;
  log::info(app::kAppTarget, "Resuming the enrichment of {} notes that a quit interrupted", listed.size());
  app.runtime.run_blocking([&app, owner_key = std::move(owner_key), listed = std::move(listed)] {
    enrich_interrupted_notes(app, owner_key, listed);
  });
}

}  // namespace orlix::enrichment
