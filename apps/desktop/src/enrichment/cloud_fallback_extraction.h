// The backend's improvement of a freshly transcribed note when no AI processor is present: the extraction
// cascade with the backend (falling back to the rules), the record stored with the transcript as cloud
// context, the note's processing status finished, the capture's agent state reset and "note-ai-complete" sent
// through the capture's fence. The rule-based record stored before the hand-off stays whenever nothing better
// is stored.
//   app.runtime.run_blocking([job = std::move(job)]() mutable {
//     run_cloud_fallback_extraction(std::move(job)); });
// Detached: nobody waits for it; its outcome reaches the user only through the database, events and log.
// Blocks on the backend and the database: run it on the blocking pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "cloud/cloud_client.h"
#include "enrichment/ai_note_persistence.h"
#include "app/capture_delivery_fence.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/core/clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/entities/note.h"

namespace orlix::enrichment {

// Who started the task: a stopped capture's new note, or a capture appended to an existing note. The log
// lines differ, and what a quit leaves (below).
enum class CloudFallbackCaller { Capture, Append };

// What the stop of a capture hands to the task; all owned by it.
struct CloudFallbackJob {
  std::string transcript;
  cloud::CloudClient cloud;
  std::string access_token;
  ProcessingScope scope;  // the capture's owner; its privacy counter and value at the capture's start
  // The processing-cancel counter (advanced by `cancel_processing`) and its value when the capture started.
  std::shared_ptr<std::atomic<std::uint64_t>> cancel_generation;
  std::uint64_t cancel_generation_at_capture = 0;
  std::string owner_key;
  std::int64_t user_id = 0;
  std::int64_t note_id = 0;
  std::shared_ptr<db::ConnectionPool> db;
  app::CaptureDeliveryFence fence;
  std::optional<std::string> meeting_template;
  time::Date capture_date;
  db::NoteType note_type = db::NoteType::Voice;  // meeting, task and workout give the backend a content hint
  const time::Clock* clock = &time::system_clock();
  StartNoteEmbedding start_embedding;
  // Sets the capture's agent state back to idle unless another capture owns it; called on every path.
  std::function<void(std::int64_t note_id)> reset_note_to_idle;
  CloudFallbackCaller caller = CloudFallbackCaller::Capture;
  bool redact_mode = false;  // the note's metadata keeps none of its words: no formatted transcript
  std::stop_token stop;      // the runtime's: a quit ends the backend calls and their retry waits
};

// The content hint of a capture's note type: meeting, task and workout; none for the others.
std::optional<ai::NoteContentType> content_hint_for(db::NoteType note_type);

// Never fails. The note ends completed (also when the account or privacy settings moved, or processing was
// cancelled, in which cases nothing is stored) or failed (the store failed). When a quit ends the task, a new
// note is left as the stop stored it, with nothing stored, no status and no "note-ai-complete", for the next
// start to enrich; an appended note ends as above.
void run_cloud_fallback_extraction(CloudFallbackJob job);

}  // namespace orlix::enrichment
