// Stores one extraction record on an existing note: the workout to keep (a workout the user entered stays),
// the note type, the metadata update (provenance, action items, task proposals, workout, meeting recap),
// optionally a backend format pass over the transcript, then the write of persist_ai_note_and_fitness_update,
// the tags, and "workouts-updated" when the workout rows changed. It never writes the processing status and
// never emits "note-ai-complete": its callers do.
//   auto stored = persist_core_extraction({.db = conn, .owner_key = key, .user_id = uid, .note_id = id,
//                                          .extraction = record, .scope = scope, .events = {&sink, &fence}});
//   if (!stored) log::warn(target, "Deterministic capture extraction failed; keeping transcript error={}",
//                          stored.error().text());
// Blocks on the database and, with a cloud context, on the backend: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "cloud/cloud_client.h"
#include "enrichment/ai_note_persistence.h"
#include "records/core_extraction.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/db/connection.h"

namespace orlix::platform {
class EventSink;
}
namespace orlix::ai {
struct NoteMetadata;
}

namespace orlix::app {
class CaptureDeliveryFence;
}

namespace orlix::enrichment {


// What a caller holding an access token hands over: the format pass and the derivation of workout blocks from
// the transcript need it.
struct CloudExtractionContext {
  const cloud::CloudClient& cloud;
  std::string access_token;
  std::string transcript;
  bool redact_mode = false;  // the format pass's text, the whole transcript, stays out of the metadata
  std::stop_token stop;      // ends the format pass's attempts and its waits between them
};

// Where "workouts-updated" goes: through the capture's fence when one is given (dropped after an account
// switch), otherwise straight to `events`.
struct ExtractionEventSink {
  platform::EventSink* events = nullptr;
  const app::CaptureDeliveryFence* fence = nullptr;
};

struct CoreExtractionWrite {
  db::Connection& db;
  std::string owner_key;
  std::int64_t user_id = 0;  // stored with the workout session
  std::int64_t note_id = 0;
  const records::CoreExtraction& extraction;
  const ProcessingScope& scope;  // checks and lock of the format pass
  std::optional<CloudExtractionContext> cloud;
  ExtractionEventSink events;
  // Starts the note's embedding when the write stores none (every record but a local one).
  StartNoteEmbedding start_embedding;
};

// Succeeds when stored, and also when the note changed since it was read (the result dropped, no tags or event).
// Fails as NotFound ("Note not found") or as the persistence fails. A failed format pass only logs "Cloud format
// pass failed; keeping raw"; a tag that cannot be created logs "Failed to create/get tag '{}': {}" and the others
// are still added. Tags below confidence 0.5 are left out; tags the note already has are never removed.
EnrichmentResult<void> persist_core_extraction(const CoreExtractionWrite& write);

// Puts an operational meeting recap into a metadata update: meetingSchemaVersion "operational-v4", the recap's
// fields, its speaker names and its rendered detail as formattedText.
void fill_meeting_recap_fields(ai::NoteMetadata& update, const ai::OperationalMeetingRecap& recap);

}  // namespace orlix::enrichment
