// The AI processor's enrichment of a note that a capture was appended to: one extraction over the note's
// rebuilt transcript (one gate unit), a keyboard formatting for notes of the dictation kinds (one more unit when
// the gate admits it), the note and its workout stored in one transaction, spoken list operations (one unit,
// only when the transcript sounds like a list command), one interaction-log entry "note_append", and the agent
// task queued for the append completed. Every end sets the note's processing status, sends "note-ai-complete"
// through the capture's fence and resets the note's pipeline state to idle; once the privacy settings moved, the
// run stores nothing more and ends completed.
//   app.runtime.run_blocking([&app, task = std::move(task)]() mutable { run_append_ai_task(app, std::move(task)); });
// Detached: nobody waits for it. Blocks on the language model and the database: run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/agent/config.h"
#include "orlix/ai/memory_context.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/entities/note.h"

namespace orlix::ai {
class AiProcessor;
}

namespace orlix::enrichment {

inline constexpr std::string_view kAppendPipelineVersion = "extract-v1.9";
// How long a failed AI processing keeps the note's pipeline state after "note-ai-complete", so the window can
// show the failure before the status returns to idle.
inline constexpr std::chrono::seconds kAppendAiFailurePause{2};
// The least confidence at which detected list operations are applied.
inline constexpr float kListOperationsMinConfidence = 0.4F;

struct AppendAiTask {
  std::int64_t note_id = 0;
  app::CaptureOwnerContext owner;
  std::string merged_text;  // the note's rebuilt transcript, as stored
  std::string ai_text;      // "[REDACTED]" in redact mode, else the merged text
  db::NoteType note_type = db::NoteType::Voice;  // before the append
  std::optional<std::string> note_metadata;      // before the append
  std::int64_t content_revision = 0;             // read before the append; a later edit wins over this run
  time::Date capture_date{};                     // the note's local creation date
  agent::AgentConfig config;                     // privacy, log retention and default list
  std::optional<ai::MemoryContext> memory;
  ProcessingScope scope;  // the capture's owner and its privacy counter with the value at the capture
  std::optional<std::int64_t> task_id;  // the agent task queued for the append, when there is one
  std::shared_ptr<const ai::AiProcessor> processor;
  std::int64_t user_id = 0;
  time::Timestamp started_at{};  // the processing start, UTC
};

// Never fails: outcomes show as the note's status and error text, the agent task, the logs and the metrics.
void run_append_ai_task(const app::AppHandle& app, AppendAiTask task);

}  // namespace orlix::enrichment
