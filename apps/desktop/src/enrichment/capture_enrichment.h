// Where a transcribed capture goes for enrichment, and what it carries there. Three routes, the first that
// applies winning: the direct AI processor (configured, local-only mode off), the backend's extraction (no
// processor, local-only mode off, an access token obtained), and the inline route on the stopping thread.
// The two background routes are not awaited: their task ends the note's pipeline itself (processing status,
// "note-ai-complete" through the capture's fence, the note's reset to Idle) and persists nothing once the
// processing or the privacy generation moved. The backend route runs the extraction cascade and stores its
// record with the transcript as cloud context; the AI-processor route runs the processor's enrichment of the
// note (enrich_note_in_background) with the processor held by the state's slot at the hand-off. The inline
// route stores the rule-based record of the transcript and ends the note before it returns: the note is
// completed, or failed when that record could not be stored (the transcript stays).
//   auto route = choose_capture_enrichment_route(has_processor, local_only, token.has_value());
//   hand_off_capture_enrichment(app, route, std::move(job));
// Safe from any thread; the inline route blocks on the database.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "enrichment/ai_note_persistence.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/agent/config.h"
#include "orlix/ai/memory_context.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/entities/note.h"

namespace orlix::enrichment {

enum class CaptureEnrichmentRoute { AiProcessor, CloudFallback, Inline };

CaptureEnrichmentRoute choose_capture_enrichment_route(bool has_ai_processor, bool local_only, bool has_access_token);

// Everything a route is given. The transcript is the unredacted text; `stored_text` is what the transcription
// row holds ("[REDACTED]" in redact mode).
struct CaptureEnrichmentJob {
  std::int64_t note_id = 0;
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;
  time::Date note_date{};  // the note's local calendar date
  std::string transcript;
  std::string stored_text;
  std::string owner_key;
  app::CaptureOwnerContext owner;
  std::optional<std::string> access_token;  // the backend route's token
  std::uint64_t processing_generation_at_stop = 0;
  // The capture's owner, sign-in generation, privacy counter with its value at the capture, and privacy lock.
  ProcessingScope scope;
  std::optional<ai::MemoryContext> memory;
  agent::AgentConfig config;
  std::int64_t user_id = 0;
  time::SteadyClock::time_point started_at{};
  // The "note_processing" agent task recorded for the AI-processor route, which moves it along; none otherwise.
  std::optional<std::int64_t> agent_task_id;
  // The note's transcription claim, taken over from the capture's stop and held until the route has ended, so
  // that no other pass (the resumption of interrupted enrichments at sign-in) enriches the note meanwhile.
  std::shared_ptr<app::ActiveTranscriptionClaim> claim;
};

// The session's token for the backend route, only while `owner_key` is still the signed-in owner: the cached
// token, else a renewed one. Nothing on any failure. Blocks during a renewal.
std::optional<std::string> capture_enrichment_token(const app::AppHandle& app, std::string_view owner_key);

// Runs `route` for the job: the background ones on the blocking pool, the inline one before returning.
void hand_off_capture_enrichment(const app::AppHandle& app, CaptureEnrichmentRoute route, CaptureEnrichmentJob job);

}  // namespace orlix::enrichment
