#include "commands/capture_enrichment.h"

#include <utility>

#include "app/logging.h"
#include "commands/capture_delivery_fence.h"
#include "commands/capture_status.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

// The note's transcript stays as stored; the pipeline ends with the note completed, "note-ai-complete" while
// the capture's account is still signed in, and Idle when the note still owns the status. The extraction
// steps of each route run before this once they exist.
void complete_note(const app::AppHandle& app, const CaptureEnrichmentJob& job) {
  if (auto conn = app.state->db()->acquire()) {
    auto updated = db::NoteRepository(app.state->clock())
                       .update_processing_status(**conn, job.owner_key, job.note_id, db::ProcessingStatus::Completed,
                                                 std::nullopt);
    if (!updated) {
      log::warn(app::kAppTarget, "Failed to complete captured note note_id={} error={}", job.note_id,
                updated.error().to_string());
    }
  }
  (void)background_safe_reset_note_to_idle(app, job.note_id);
  CaptureDeliveryFence(job.owner, app.state, app.platform.events).emit_body("note-ai-complete", job.note_id);
}

}  // namespace

CaptureEnrichmentRoute choose_capture_enrichment_route(bool has_ai_processor, bool local_only, bool has_access_token) {
  if (has_ai_processor && !local_only) return CaptureEnrichmentRoute::AiProcessor;
  if (!local_only && has_access_token) return CaptureEnrichmentRoute::CloudFallback;
  return CaptureEnrichmentRoute::Inline;
}

void hand_off_capture_enrichment(const app::AppHandle& app, CaptureEnrichmentRoute route, CaptureEnrichmentJob job) {
  switch (route) {
    case CaptureEnrichmentRoute::AiProcessor:
    case CaptureEnrichmentRoute::CloudFallback: {
      const app::AppHandle* handle = &app;
      app.runtime.run_blocking([handle, job = std::move(job)] { complete_note(*handle, job); });
      return;
    }
    case CaptureEnrichmentRoute::Inline: complete_note(app, job); return;
  }
}

}  // namespace orlix::commands
