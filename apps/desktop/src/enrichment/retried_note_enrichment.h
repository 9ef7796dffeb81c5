// The end of a pending note's retry once the queue pass stored its transcript: the pending metadata cleared,
// the analysis by one of two routes (the direct AI processor when the pass may use it, otherwise the shared
// extraction cascade, which falls back to the rules), the results stored, the transcript's first line as the
// title when no result was applied, the note completed and announced ("note-ai-complete"). Before every write
// of results the privacy counter is compared with its value at the start of the pass; once it moved, the note
// is completed without results, without the event and without being counted.
//   RetryPassCounters counters;
//   enrich_retried_note(app, pass, note, transcript, counters);
// Blocks (the model, the backend, the database): run it on the blocking pool. The caller holds the note's
// transcription claim throughout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "enrichment/extraction_cascade.h"
#include "app/transcription_runtime.h"
#include "orlix/agent/config.h"
#include "orlix/ai/extraction_result.h"
#include "orlix/db/entities/note.h"

namespace orlix::enrichment {

// What a pass of the pending queue took once, at its start.
struct RetryPass {
  std::string owner_key;
  agent::PrivacyConfig privacy;  // as at the start of the pass
  bool local_only = false;       // offline_only or confirm_api_calls: no cloud call, no token
  bool use_ai_processor = false;  // an AI processor was present and local-only mode off
  app::TranscriptionRuntime runtime;   // the privacy counter with its value at the start, the session, the backend
  ProcessingScope scope;          // the same handles, for the extraction cascade
};

// A pass for `owner_key` as things stand now: the privacy settings, the capture's transcription runtime and
// its processing scope, and whether the AI processor may be used.
RetryPass current_retry_pass(const app::AppState& state, std::string owner_key);

struct RetryPassCounters {
  std::uint32_t resolved = 0;   // notes that left the queue: one "note-ai-complete" each
  std::uint32_t succeeded = 0;  // notes whose retry ran to its end here
};

// `note` is the row the pass selected (its content revision guards the AI write); `transcript` the trimmed,
// unredacted text that was stored. Adds to `counters` when the note reaches its end.
void enrich_retried_note(const app::AppHandle& app, const RetryPass& pass, const db::note::Model& note,
                         std::string_view transcript, RetryPassCounters& counters);

}  // namespace orlix::enrichment
