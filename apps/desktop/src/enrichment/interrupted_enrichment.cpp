#include "enrichment/interrupted_enrichment.h"

#include <memory>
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

// A listed note with its transcription claim, taken before the pass is queued: a note another pass holds (the
// capture whose own enrichment is still running, or an earlier resumption) is left to it.
struct ClaimedNote {
  db::NoteRecordingRepository::TranscribedPendingNote pending;
  std::shared_ptr<app::ActiveTranscriptionClaim> claim;
};

std::vector<ClaimedNote> claim_interrupted_notes(const app::AppState& state, InterruptedNotes listed) {
  std::vector<ClaimedNote> claimed;
  for (auto& pending : listed) {
    // A redacted transcript no longer holds the words an enrichment needs.
    if (pending.transcript == records::kRedactedText) continue;
    auto claim = state.capture().claim_note_transcription(pending.note.id);
    if (!claim) continue;
    claimed.push_back({.pending = std::move(pending),
                       .claim = std::make_shared<app::ActiveTranscriptionClaim>(std::move(*claim))});
  }
  return claimed;
}

// Each note's claim is let go as soon as its enrichment has ended.
void enrich_interrupted_notes(const app::AppHandle& app, const std::string& owner_key,
                              std::vector<ClaimedNote>& claimed) {
  const RetryPass pass = current_retry_pass(*app.state, owner_key);
  RetryPassCounters counters;
  for (auto& note : claimed) {
    enrich_retried_note(app, pass, note.pending.note, note.pending.transcript, counters);
    note.claim.reset();
  }
}

}  // namespace

void resume_interrupted_enrichments(const app::AppHandle& app, std::string owner_key) {
  const app::AppState& state = *app.state;
  if (!state.db()) return;
  auto claimed = claim_interrupted_notes(state, list_interrupted_notes(state, owner_key));
  if (claimed.empty()) return;
  log::info(app::kAppTarget, "Resuming the enrichment of {} notes that a quit interrupted", claimed.size());
  app.runtime.run_blocking([&app, owner_key = std::move(owner_key), claimed = std::move(claimed)]() mutable {
    enrich_interrupted_notes(app, owner_key, claimed);
  });
}

}  // namespace orlix::enrichment
