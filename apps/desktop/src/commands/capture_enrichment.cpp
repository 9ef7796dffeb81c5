/*
 * Chooses how a captured note's transcript is enriched and brings the note to its final status.
 * The route follows from the processor, the local-only flag and the access token; the hand-off
 * then moves the job into a blocking-pool task or works it on the calling thread. Inline, the
 * rule-based record is stored first, and the status it yields goes to the finishing step, which
 * writes it, resets the note and emits the event. The pool tasks keep a plain pointer to the app
 * handle, so the handle must outlive them.
 */
#include "commands/capture_enrichment.h"

#include <utility>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "commands/capture_delivery_fence.h"
#include "commands/capture_status.h"
#include "commands/capture_workout.h"
#include "commands/cloud_fallback_extraction.h"
#include "commands/core_extraction_persistence.h"
#include "commands/heuristic_extraction.h"
#include "commands/transcription_runtime.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

CaptureDeliveryFence fence_of(const app::AppHandle& app, const CaptureEnrichmentJob& job) {
  return CaptureDeliveryFence(job.owner, app.state, app.platform.events);
}

// The pipeline's end: the processing status, the note's reset to Idle when it still owns the status, then
// "note-ai-complete" while the capture's account is still signed in.
void finish_note(const app::AppHandle& app, const CaptureEnrichmentJob& job, db::ProcessingStatus status) {
  // The reset and the event below do not depend on this write: a failed update is logged and the
  // note is still finished.
  if (auto conn = app.state->db()->acquire()) {
    auto updated = db::NoteRepository(app.state->clock())
                       .update_processing_status(**conn, job.owner_key, job.note_id, status, std::nullopt);
    if (!updated) {
      log::warn(app::kAppTarget, "Failed to complete captured note note_id={} error={}", job.note_id,
                updated.error().to_string());
    }
  }
  (void)background_safe_reset_note_to_idle(app, job.note_id);
  fence_of(app, job).emit_body("note-ai-complete", job.note_id);
}

// The rule-based record of the transcript, stored without a cloud context: no request leaves the machine.
db::ProcessingStatus store_rule_based_record(const app::AppHandle& app, const CaptureEnrichmentJob& job) {
  const app::AppState& state = *app.state;
  CoreExtraction record = dictation::heuristic_core_extraction(job.transcript, state.clock());
  normalize_deferred_workout_date(record.workout_data, record.source, job.note_date);
  // The event sink below takes this fence by address, so it has to live until
  // persist_core_extraction returns.
  const auto fence = fence_of(app, job);
  // Empty means stored. A refused connection and a failed write both end here as text, so one
  // branch logs them and turns them into Failed.
  std::optional<std::string> failed;
  if (auto conn = state.db()->acquire()) {
    failed = persist_core_extraction({.db = **conn,
                                      .owner_key = job.owner_key,
                                      .user_id = job.user_id,
                                      .note_id = job.note_id,
                                      .extraction = record,
                                      .scope = job.scope,
                                      .events = {.events = &app.platform.events, .fence = &fence},
                                      .start_embedding = capture_note_embedding(app)});
  } else {
    failed = conn.error().to_string();
  }
  if (failed) {
    log::warn(app::kAppTarget, "Deterministic capture extraction failed; keeping transcript note_id={} error={}",
              job.note_id, log::untrusted(*failed));
    return db::ProcessingStatus::Failed;
  }
  return db::ProcessingStatus::Completed;
}

// Takes the job by value and moves its strings out, each field read once, so no initializer sees a
// moved-from value. A missing token would become an empty string, which is why the caller checks
// for one first.
CloudFallbackJob cloud_fallback_job(const app::AppHandle& app, CaptureEnrichmentJob job) {
  const app::AppState& state = *app.state;
  const app::AppHandle* handle = &app;
  return CloudFallbackJob{
      .transcript = std::move(job.transcript),
      .cloud = state.cloud_client(),
      .access_token = std::move(job.access_token).value_or(std::string()),
      .scope = std::move(job.scope),
      .cancel_generation = state.capture().processing_generation(),
      .cancel_generation_at_capture = job.processing_generation_at_stop,
      .owner_key = std::move(job.owner_key),
      .user_id = job.user_id,
      .note_id = job.note_id,
      .db = state.db(),
      .fence = CaptureDeliveryFence(job.owner, app.state, app.platform.events),
      .meeting_template = std::move(job.meeting_template),
      .capture_date = job.note_date,
      .note_type = job.note_type,
      .clock = &state.clock(),
      .start_embedding = capture_note_embedding(app),
      .reset_note_to_idle = [handle](std::int64_t note_id) { (void)background_safe_reset_note_to_idle(*handle, note_id); },
  };
}

}  // namespace

// Uses the store's token and refreshes only when there is none; a failed refresh leaves the result
// empty. ensure_auth_owner_unchanged yields a value when the owner no longer matches.
std::optional<std::string> capture_enrichment_token(const app::AppHandle& app, std::string_view owner_key) {
  const app::AppState& state = *app.state;
  if (ensure_auth_owner_unchanged(state, owner_key)) return std::nullopt;
  auto& store = *state.auth_store();
  std::optional<std::string> token = store.get_access_token();
  if (!token) {
    auto refreshed = refresh_runtime_access_token(store, state.cloud_client(), std::nullopt, app.runtime.stop_token());
    if (refreshed) token = std::move(*refreshed);
  }
  // Checked again because the account may have switched during the refresh, and the token would
  // then belong to another owner.
  if (ensure_auth_owner_unchanged(state, owner_key)) return std::nullopt;
  return token;
}

// An empty function when the state has no embedder. Otherwise the callback ignores the note id,
// works by owner key and copies that key into the pool task, since the reference may be gone when
// the task runs.
StartNoteEmbedding capture_note_embedding(const app::AppHandle& app) {
  if (!app.state->ensure_note_embeddings()) return {};
  return [runtime = &app.runtime, state = app.state](const std::string& owner_key, std::int64_t) {
    runtime->run_blocking([state, owner_key] {
      if (auto failed = state->ensure_note_embeddings()(*state->db(), owner_key)) {
        log::warn(app::kAppTarget, "Note embedding after capture failed: {}", log::untrusted(*failed));
      }
    });
  };
}

// Local-only rules out both other routes: (true, true, true) gives Inline, (false, false, true)
// gives CloudFallback, and (true, false, false) gives AiProcessor without a token.
CaptureEnrichmentRoute choose_capture_enrichment_route(bool has_ai_processor, bool local_only, bool has_access_token) {
  if (has_ai_processor && !local_only) return CaptureEnrichmentRoute::AiProcessor;
  if (!local_only && has_access_token) return CaptureEnrichmentRoute::CloudFallback;
  return CaptureEnrichmentRoute::Inline;
}

void hand_off_capture_enrichment(const app::AppHandle& app, CaptureEnrichmentRoute route, CaptureEnrichmentJob job) {
  switch (route) {
    case CaptureEnrichmentRoute::AiProcessor: {
      const app::AppHandle* handle = &app;
      app.runtime.run_blocking(
          [handle, job = std::move(job)] { finish_note(*handle, job, db::ProcessingStatus::Completed); });
      return;
    }
    case CaptureEnrichmentRoute::CloudFallback: {
      if (!job.access_token) break;  // the route needs a token; without one the rules run inline
      // The fallback job is built here on the calling thread, before the task is queued; mutable
      // lets the task move it out when it runs.
      app.runtime.run_blocking([task = cloud_fallback_job(app, std::move(job))]() mutable {
        run_cloud_fallback_extraction(std::move(task));
      });
      return;
    }
    case CaptureEnrichmentRoute::Inline: break;
  }
  finish_note(app, job, store_rule_based_record(app, job));
}

}  // namespace orlix::commands
