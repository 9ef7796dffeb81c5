/*
 * Gathers what enrichment needs while the job is still whole (memory, processor, redacted text,
 * token, date), marks the note as processing and sends it down one route. Two routes move the
 * job's contents into a task on the blocking pool and return at once; the third runs the rules on
 * the calling thread and ends the note itself. The background tasks hold a plain pointer to the
 * app handle, so that handle must outlive them.
 */
#include "enrichment/append_enrichment.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "enrichment/append_ai_task.h"
#include "app/capture_delivery_fence.h"
#include "enrichment/capture_enrichment.h"
#include "enrichment/capture_memory_context.h"
#include "app/capture_status.h"
#include "records/capture_text.h"
#include "workouts/capture_workout.h"
#include "enrichment/cloud_fallback_extraction.h"
#include "enrichment/core_extraction_persistence.h"
#include "enrichment/heuristic_extraction.h"
#include "orlix/ai/processor.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/notes.h"
#include "orlix/json/writer.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kAppendAgentId = "note_append";

// The agent task that the AI processor's run moves on; nothing when it cannot be stored.
std::optional<std::int64_t> queue_agent_task(const app::AppState& state, std::int64_t note_id,
                                             const std::string& ai_text) {
  const json::Value input{{"note_id", note_id}, {"transcription", ai_text}, {"metadata", nullptr}};
  auto conn = state.db()->acquire();
  if (!conn) return std::nullopt;
  auto task = db::AgentTaskRepository(state.clock())
                  .create(**conn, kAppendAgentId, json::json_value_to_string(input), kAppendPipelineVersion, 0, 1);
  // A failed insert costs only the tracking row: the caller goes on with no task id and the
  // enrichment still runs.
  if (!task) {
    log::warn(app::kAppTarget, "Failed to queue append agent task note_id={} error={}", note_id,
              task.error().to_string());
    return std::nullopt;
  }
  return task->id;
}

// The rule-based record of the merged text, stored and ended before the command replies; no request leaves
// the machine.
void enrich_with_rules(const app::AppHandle& app, const AppendEnrichmentJob& job, time::Date capture_date) {
  const app::AppState& state = *app.state;
  records::CoreExtraction record = enrichment::heuristic_core_extraction(job.merged_text, state.clock());
  // The date handed over is the day the note was created, not the day of the append: a note begun
  // on 3 May and extended on 5 May passes 3 May. This must happen before the record is stored
  // below.
  workouts::normalize_deferred_workout_date(record.workout_data, record.source, capture_date);
  const app::CaptureDeliveryFence fence(job.owner, app.state, app.platform.events);
  EnrichmentResult<void> stored;
  {
    // The inner block ends this connection's life before another is acquired for the status, so
    // the function does not hold two at once.
    auto conn = state.db()->acquire();
    if (!conn) {
      // A missing connection becomes the same kind of result as a failed store, so one check below
      // covers both.
      stored = store_failure(conn.error());
    } else {
      stored = persist_core_extraction({.db = **conn,
                                        .owner_key = job.owner.owner_key,
                                        .user_id = state.user().id,
                                        .note_id = job.note_id,
                                        .extraction = record,
                                        .scope = job.scope,
                                        .events = {.events = &app.platform.events, .fence = &fence},
                                        .start_embedding = single_note_embedding(app)});
    }
  }
  if (!stored) {
    log::warn(app::kAppTarget, "Deterministic append extraction failed; keeping transcript note_id={} error={}",
              job.note_id, log::untrusted(stored.error().text()));
  }
  // Runs after a failed store too, so that the failure shows on the note. Without a connection the
  // write is skipped, but the event and the reset below still happen.
  if (auto conn = state.db()->acquire()) {
    (void)db::NoteRepository(state.clock())
        .update_processing_status(**conn, job.owner.owner_key, job.note_id,
                                  stored ? db::ProcessingStatus::Completed : db::ProcessingStatus::Failed,
                                  std::nullopt);
  }
  fence.emit_body("note-ai-complete", job.note_id);
  (void)app::background_safe_reset_note_to_idle(app, job.note_id);
}

// Takes the job by value and moves its larger members out; the owner is needed twice and therefore
// only read. The token is passed separately because the append job has no field for it.
CloudFallbackJob cloud_fallback_job(const app::AppHandle& app, AppendEnrichmentJob job, std::string token,
                                    time::Date capture_date) {
  const app::AppState& state = *app.state;
  const app::AppHandle* handle = &app;
  return CloudFallbackJob{
      .transcript = std::move(job.merged_text),
      .cloud = state.cloud_client(),
      .access_token = std::move(token),
      .scope = std::move(job.scope),
      .cancel_generation = nullptr,  // a processing cancel leaves an append's enrichment alone
      .owner_key = job.owner.owner_key,
      .user_id = state.user().id,
      .note_id = job.note_id,
      .db = state.db(),
      .fence = app::CaptureDeliveryFence(job.owner, app.state, app.platform.events),
      .meeting_template = std::move(job.meeting_template),
      .capture_date = capture_date,
      .note_type = job.note_type,
      .clock = &state.clock(),
      .start_embedding = single_note_embedding(app),
      .reset_note_to_idle = [handle](std::int64_t note_id) { (void)app::background_safe_reset_note_to_idle(*handle, note_id); },
      .caller = CloudFallbackCaller::Append,
      .redact_mode = job.config.privacy.redact_mode,
      .stop = app.runtime.stop_token(),
  };
}

}  // namespace

void hand_off_append_enrichment(const app::AppHandle& app, AppendEnrichmentJob job) {
  const app::AppState& state = *app.state;
  const auto& privacy = job.config.privacy;
  const bool local_only = !privacy.allows_cloud_calls();
  auto memory = build_capture_memory_context(state, job.owner.owner_key, job.config);
  // Copying the shared pointer keeps this processor alive for the whole run, even if the slot is
  // given another one meanwhile.
  const std::shared_ptr<const ai::AiProcessor> processor = *state.ai_processor()->read();
  // Has to be made before the merged text is moved into a task below.
  const std::string ai_text = records::redact_if_needed(job.merged_text, privacy.redact_mode);

  std::optional<std::int64_t> task_id;
  // Same condition as the AI-processor route, so a row is created only when a run will follow:
  // with a processor but local-only mode on, the route is inline and nothing is queued.
  if (processor && !local_only) task_id = queue_agent_task(state, job.note_id, ai_text);
  std::optional<std::string> token;
  if (!local_only) token = capture_enrichment_token(app, job.owner.owner_key);
  const auto route = choose_capture_enrichment_route(processor != nullptr, local_only, token.has_value());
  const time::Date capture_date = time::local_date(job.note_created_at);
  // Must come before the hand-off: a quick background task could otherwise reset the note to idle
  // first, and this call would then leave it shown as processing with no run left to end it.
  app::background_safe_set_processing(app, job.note_id);

  const app::AppHandle* handle = &app;
  switch (route) {
    case CaptureEnrichmentRoute::AiProcessor: {
      AppendAiTask task{.note_id = job.note_id,
                        .owner = job.owner,
                        .merged_text = std::move(job.merged_text),
                        .ai_text = ai_text,
                        .note_type = job.note_type,
                        .note_metadata = std::move(job.note_metadata),
                        .content_revision = job.content_revision,
                        .capture_date = capture_date,
                        .config = std::move(job.config),
                        .memory = std::move(memory),
                        .scope = std::move(job.scope),
                        .task_id = task_id,
                        .processor = processor,
                        .user_id = state.user().id,
                        .started_at = state.clock().now()};
      app.runtime.run_blocking(
          [handle, task = std::move(task)]() mutable { run_append_ai_task(*handle, std::move(task)); });
      return;
    }
    case CaptureEnrichmentRoute::CloudFallback:
      // The token can be dereferenced because this route is chosen only when one is present. The
      // job is built here on the calling thread; only the finished job travels to the pool.
      app.runtime.run_blocking([task = cloud_fallback_job(app, std::move(job), std::move(*token), capture_date)]() mutable {
        run_cloud_fallback_extraction(std::move(task));
      });
      return;
    case CaptureEnrichmentRoute::Inline:
      enrich_with_rules(app, job, capture_date);
      return;
  }
}

}  // namespace orlix::enrichment
