/*
 * Carries a transcribed capture from the choice of its route to the end of its note. The token is
 * obtained first, a pure function then picks the route, and the hand-off either builds a
 * self-contained task for the blocking pool or works on the calling thread. The inline path, which
 * also receives a backend job that has no token, stores a rule-based record and ends the note
 * here. The note's claim travels beside a background task and is released when the run returns.
 */
#include "enrichment/capture_enrichment.h"

#include <optional>
#include <stop_token>
#include <utility>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "enrichment/ai_note_persistence.h"
#include "app/capture_delivery_fence.h"
#include "app/capture_status.h"
#include "workouts/capture_workout.h"
#include "enrichment/cloud_fallback_extraction.h"
#include "enrichment/core_extraction_persistence.h"
#include "enrichment/heuristic_extraction.h"
#include "enrichment/note_enrichment.h"
#include "app/transcription_runtime.h"
#include "orlix/ai/processor.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::enrichment {
namespace {

app::CaptureDeliveryFence fence_of(const app::AppHandle& app, const CaptureEnrichmentJob& job) {
  return app::CaptureDeliveryFence(job.owner, app.state, app.platform.events);
}

// The pipeline's end: the processing status, the note's reset to Idle when it still owns the status, then
// "note-ai-complete" while the capture's account is still signed in.
void finish_note(const app::AppHandle& app, const CaptureEnrichmentJob& job, db::ProcessingStatus status) {
  // The steps do not depend on each other: without a connection, or when the update fails, the
  // note is still reset and the event still sent.
  if (auto conn = app.state->db()->acquire()) {
    auto updated = db::NoteRepository(app.state->clock())
                       .update_processing_status(**conn, job.owner_key, job.note_id, status, std::nullopt);
    if (!updated) {
      log::warn(app::kAppTarget, "Failed to complete captured note note_id={} error={}", job.note_id,
                updated.error().to_string());
    }
  }
  (void)app::background_safe_reset_note_to_idle(app, job.note_id);
  // Sent after the status write and the reset, so that a listener reacting to it does not read the
  // note midway.
  fence_of(app, job).emit_body("note-ai-complete", job.note_id);
}

// The rule-based record of the transcript, stored without a cloud context: no request leaves the machine. A
// quit during the extraction stores nothing: the note stays pending with its transcript, for the next start.
std::optional<db::ProcessingStatus> store_rule_based_record(const app::AppHandle& app, const CaptureEnrichmentJob& job) {
  const app::AppState& state = *app.state;
  const std::stop_token quit = app.runtime.stop_token();
  records::CoreExtraction record = enrichment::heuristic_core_extraction(job.transcript, state.clock(), quit);
  // Checked after the extraction, because a stop in the middle may have cut the record short;
  // storing it would mark the note completed with a partial record.
  if (quit.stop_requested()) {
    log::info(app::kAppTarget, "Rule-based extraction ended by the quit; note {} is enriched at the next start",
              job.note_id);
    return std::nullopt;
  }
  // Gets the note's own calendar day, not today's, and has to run before the record is written.
  workouts::normalize_deferred_workout_date(record.workout_data, record.source, job.note_date);
  const auto fence = fence_of(app, job);
  EnrichmentResult<void> stored;
  // The variable declared in the condition is also visible in the else branch, where it holds the
  // error; the connection is let go when the whole statement ends.
  if (auto conn = state.db()->acquire()) {
    stored = persist_core_extraction({.db = **conn,
                                      .owner_key = job.owner_key,
                                      .user_id = job.user_id,
                                      .note_id = job.note_id,
                                      .extraction = record,
                                      .scope = job.scope,
                                      .events = {.events = &app.platform.events, .fence = &fence},
                                      .start_embedding = single_note_embedding(app)});
  } else {
    stored = store_failure(conn.error());
  }
  if (!stored) {
    log::warn(app::kAppTarget, "Deterministic capture extraction failed; keeping transcript note_id={} error={}",
              job.note_id, log::untrusted(stored.error().text()));
    return db::ProcessingStatus::Failed;
  }
  return db::ProcessingStatus::Completed;
}

// Unlike the append's job, this one carries the processing counter and its value at the stop, so
// that the run can notice a later cancel: with 4 taken at the stop, a counter at 5 means the
// processing has moved on.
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
      .fence = app::CaptureDeliveryFence(job.owner, app.state, app.platform.events),
      .meeting_template = std::move(job.meeting_template),
      .capture_date = job.note_date,
      .note_type = job.note_type,
      .clock = &state.clock(),
      .start_embedding = single_note_embedding(app),
      .reset_note_to_idle = [handle](std::int64_t note_id) { (void)app::background_safe_reset_note_to_idle(*handle, note_id); },
      .redact_mode = job.config.privacy.redact_mode,
      .stop = app.runtime.stop_token(),
  };
}

// The placeholder's content revision as the stop left it: a later edit by the user makes the enrichment's
// result stale. A failed read is logged and yields 0, so the result is then stored only if the note still reads 0.
std::int64_t placeholder_revision(const app::AppState& state, const CaptureEnrichmentJob& job) {
  auto conn = state.db()->acquire();
  if (!conn) {
    log::warn(app::kAppTarget, "Failed to read captured note revision note_id={} error={}", job.note_id,
              conn.error().to_string());
    return 0;
  }
  auto note = db::NoteRepository(state.clock()).get_by_id(**conn, job.owner_key, job.note_id);
  // Two layers: the outer value is missing when the query failed, the inner one when no such note
  // was found for this owner. Both yield 0, but the log line tells them apart.
  if (!note || !*note) {
    log::warn(app::kAppTarget, "Failed to read captured note revision note_id={} error={}", job.note_id,
              note ? std::string("Note not found") : note.error().to_string());
    return 0;
  }
  return (*note)->content_revision;
}

NoteEnrichmentJob note_enrichment_job(const app::AppHandle& app, CaptureEnrichmentJob job,
                                      std::shared_ptr<const ai::AiProcessor> processor) {
  const app::AppState& state = *app.state;
  const app::AppHandle* handle = &app;
  const app::AgentServices& agent = state.agent();
  // Read before the task is queued, so that an edit made while the task waits for a thread already
  // counts as later than this revision.
  const std::int64_t revision = placeholder_revision(state, job);
  return NoteEnrichmentJob{
      .agent_task_id = job.agent_task_id,
      .owner_key = job.owner_key,
      .delivery_fence = fence_of(app, job),
      .transcript = std::move(job.transcript),
      .default_list = job.config.lists.default_list,
      .log_input = std::move(job.stored_text),  // already redacted in redact mode
      .memory_context = std::move(job.memory),
      .metrics = agent.metrics(),
      .api_gate = agent.api_gate(),
      .privacy_generation = job.scope.privacy_generation,
      .privacy_generation_at_start = job.scope.privacy_generation_at_start,
      .privacy_lock = job.scope.privacy_lock,
      .cancel_generation = state.capture().processing_generation(),
      .cancel_generation_at_capture = job.processing_generation_at_stop,
      .db = state.db(),
      .note_id = job.note_id,
      .ai_processor = std::move(processor),
      .user_id = job.user_id,
      .capture_note_type = job.note_type,
      .expected_content_revision = revision,
      .processing_started_at = state.clock().now(),
      .log_retention_days = job.config.memory.log_retention_days,
      .redact_mode = job.config.privacy.redact_mode,
      .interaction_logs = [shared = app.state](std::uint32_t days) { return shared->agent().lifecycle_manager(days); },
      .clock = &state.clock(),
      .steady_clock = &state.steady_clock(),
      .timers = app.timers,
      .start_embedding = single_note_embedding(app),
      .reset_note_to_idle = [handle](std::int64_t note_id) { (void)app::background_safe_reset_note_to_idle(*handle, note_id); },
  };
}

}  // namespace

std::optional<std::string> capture_enrichment_token(const app::AppHandle& app, std::string_view owner_key) {
  const app::AppState& state = *app.state;
  if (app::ensure_auth_owner_unchanged(state, owner_key)) return std::nullopt;
  auto& store = *state.auth_store();
  std::optional<std::string> token = store.get_access_token();
  if (!token) {
    // Reached only when no token is cached. A failed renewal leaves the token empty, and without a
    // processor the route choice then falls to the rules.
    auto refreshed = app::refresh_runtime_access_token(store, state.cloud_client(), std::nullopt, app.runtime.stop_token());
    if (refreshed) token = std::move(*refreshed);
  }
  // Checked again because the renewal can block long enough for another account to sign in, and
  // that account's token must not be paired with this owner's capture.
  if (app::ensure_auth_owner_unchanged(state, owner_key)) return std::nullopt;
  return token;
}

CaptureEnrichmentRoute choose_capture_enrichment_route(bool has_ai_processor, bool local_only, bool has_access_token) {
  // The order of the tests is the priority. With a processor, a token and local-only mode off, the
  // processor wins; without the processor, the backend does. With local-only mode on, both tests
  // fail whatever else is present, and the rules run.
  if (has_ai_processor && !local_only) return CaptureEnrichmentRoute::AiProcessor;
  if (!local_only && has_access_token) return CaptureEnrichmentRoute::CloudFallback;
  return CaptureEnrichmentRoute::Inline;
}

void hand_off_capture_enrichment(const app::AppHandle& app, CaptureEnrichmentRoute route, CaptureEnrichmentJob job) {
  switch (route) {
    case CaptureEnrichmentRoute::AiProcessor: {
      std::shared_ptr<const ai::AiProcessor> processor = *app.state->ai_processor()->read();
      // Taken out before the job is moved into the builder, whose parameter is destroyed once the
      // task is built; left inside, the claim would be given up before the run had started.
      auto claim = std::move(job.claim);
      app.runtime.run_blocking([task = note_enrichment_job(app, std::move(job), std::move(processor)),
                                claim = std::move(claim)]() mutable {
        enrich_note_in_background(std::move(task));
        // Released as soon as the run returns, instead of whenever the pool destroys the task.
        claim.reset();
      });
      return;
    }
    case CaptureEnrichmentRoute::CloudFallback: {
      if (!job.access_token) break;  // the route needs a token; without one the rules run inline
      // Taken only after the token check, so that on the inline fallback the claim stays in the
      // job and is held until the note has been ended.
      auto claim = std::move(job.claim);
      app.runtime.run_blocking([task = cloud_fallback_job(app, std::move(job)), claim = std::move(claim)]() mutable {
        run_cloud_fallback_extraction(std::move(task));
        claim.reset();
      });
      return;
    }
    case CaptureEnrichmentRoute::Inline: break;
  }
  // No status means that a quit cut the rules short: no status is written and no event sent, and
  // only the pipeline state is reset.
  if (const auto status = store_rule_based_record(app, job)) {
    finish_note(app, job, *status);
  } else {
    (void)app::background_safe_reset_note_to_idle(app, job.note_id);
  }
}

}  // namespace orlix::enrichment
