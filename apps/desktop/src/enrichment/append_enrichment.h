// Where a note goes for enrichment once a capture was appended to it and its transcript rebuilt. The route is
// chosen as after a stop (choose_capture_enrichment_route): the AI processor's task (an agent task "note_append"
// queued for it), the backend's extraction cascade in the background (signed in, no processor), or the rules
// inline before the command replies (local-only mode, or neither of the others). Every route ends the note's
// processing status, sends "note-ai-complete" to the capture's owner only and resets the note's pipeline state to
// idle. A processing cancel does not stop an append's enrichment; a privacy change does.
//   hand_off_append_enrichment(app, {.note_id = id, .owner = owner, .merged_text = merged, ...});
// Blocks on the database (and, for a token renewal, the backend): call it from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/agent/config.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/entities/note.h"

namespace orlix::enrichment {

struct AppendEnrichmentJob {
  std::int64_t note_id = 0;
  app::CaptureOwnerContext owner;
  std::string merged_text;  // the note's rebuilt transcript, as stored ("[REDACTED]" parts in redact mode)
  // The note as it was read before the append.
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;
  std::optional<std::string> note_metadata;
  std::int64_t content_revision = 0;
  time::Timestamp note_created_at{};
  agent::AgentConfig config;  // the copy the command took when it began
  ProcessingScope scope;      // the capture's owner and its privacy counter with the value at the capture
};

void hand_off_append_enrichment(const app::AppHandle& app, AppendEnrichmentJob job);

}  // namespace orlix::enrichment
