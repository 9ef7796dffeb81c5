// The direct AI processor's enrichment of a freshly transcribed capture: the note marked processing, the daily
// budget checked, the model's analysis, the reading format of plain notes or the summary of meetings, the
// result stored in one transaction (title, summary, embedding, metadata, workout), then the note's project,
// facts, list and project operations, tags, the interaction log and the agent task. Between the steps the
// task re-checks the privacy generation (and, once after the analysis, the processing-cancel counter) and
// stops without storing anything more when either moved.
//   app.runtime.run_blocking([job = std::move(job)]() mutable { enrich_note_in_background(std::move(job)); });
// Every ending sends "note-ai-complete" through the capture's fence and resets the capture's agent state to
// idle, so the window never waits on a note that nothing will finish; a budget refusal and a failed analysis
// leave kFailureNoticeDelay between the event and the reset. Detached: nobody waits for it. Blocks on the
// model, the database and the job's steady clock: run it on the blocking pool.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/app_failure.h"
#include "app/rw_lock.h"
#include "app/steady_timers.h"
#include "enrichment/ai_note_persistence.h"
#include "app/capture_delivery_fence.h"
#include "orlix/agent/lifecycle.h"
#include "orlix/ai/memory_context.h"
#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/entities/note.h"

namespace orlix::agent {
class AgentMetrics;
class ApiGate;
}  // namespace orlix::agent
namespace orlix::ai {
class AiProcessor;
}

namespace orlix::enrichment {

// How long the agent state stays on a note that failed before it goes back to idle, so the user sees it.
inline constexpr std::chrono::seconds kFailureNoticeDelay{3};

// The interaction logs' manager for a retention in days, or why there is none.
using InteractionLogs = std::function<app::AppResult<agent::DataLifecycleManager>(std::uint32_t)>;

// What the capture's stop hands to the task; all owned by it.
struct NoteEnrichmentJob {
  std::optional<std::int64_t> agent_task_id;  // the "note_processing" agent task; none when none was recorded
  std::string owner_key;
  app::CaptureDeliveryFence delivery_fence;
  std::string transcript;        // unredacted
  std::string default_list;      // lists.default_list
  std::string log_input;         // the transcript as the interaction log may show it (redacted in redact mode)
  std::optional<ai::MemoryContext> memory_context;
  std::shared_ptr<agent::AgentMetrics> metrics;
  std::shared_ptr<agent::ApiGate> api_gate;
  // Moved by a privacy change that switches an option on, which then takes `privacy_lock` for writing.
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_generation;
  std::uint64_t privacy_generation_at_start = 0;
  std::shared_ptr<app::RwLock<std::monostate>> privacy_lock;
  // Moved by `cancel_processing`; its value when the capture's stop began.
  std::shared_ptr<std::atomic<std::uint64_t>> cancel_generation;
  std::uint64_t cancel_generation_at_capture = 0;
  std::shared_ptr<db::ConnectionPool> db;
  std::int64_t note_id = 0;
  std::shared_ptr<const ai::AiProcessor> ai_processor;  // none: the note is only completed
  std::int64_t user_id = 0;                             // scopes projects, facts and workout sessions
  db::NoteType capture_note_type = db::NoteType::Voice;  // the placeholder note's type
  std::int64_t expected_content_revision = 0;            // the placeholder's revision once the stop wrote it
  time::Timestamp processing_started_at{};
  std::uint32_t log_retention_days = 0;
  bool redact_mode = false;  // no interaction log at all
  InteractionLogs interaction_logs;
  const time::Clock* clock = &time::system_clock();
  time::SteadyClock* steady_clock = &time::system_steady_clock();  // times the steps
  // Ends the failure notice: the idle reset after a failure is due kFailureNoticeDelay after the event.
  std::shared_ptr<app::SteadyTimers> timers;
  StartNoteEmbedding start_embedding;                              // for a result stored without embedding
  // Sets the capture's agent state back to idle unless another capture or pipeline owns it.
  std::function<void(std::int64_t note_id)> reset_note_to_idle;
};

// Never fails; every outcome is an effect on the database, the events, the log, the metrics and the gate.
void enrich_note_in_background(NoteEnrichmentJob job);

}  // namespace orlix::enrichment
