// A saved dictation note enriched after its text was delivered: the transcript goes through the core extraction
// cascade (the backend while the dictation's account is still signed in and outbound text is allowed, then the
// local AI processor, then the rules), and the result becomes the note's workout session, tag links, project
// link and tasks or task proposals, then its title, summary, type, metadata and embedding. The final note write
// runs only while the privacy settings and the account are still those of the dictation; a note the user
// edited meanwhile keeps its content and only takes the embedding and the completed status. Every run ends
// with exactly one "note-ai-complete" (note id), sent like "workouts-updated" and "tasks-updated" through the
// dictation's delivery fence, so nothing reaches the window of another account.
//   dictation::start_dictation_background_extraction(app, {.note_id = id, .transcript = raw, ...});
// The run blocks on the network, the model and the database; start_ detaches it on the blocking pool with the
// runtime's stop token, and nobody waits for it.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "app/app_handle.h"
#include "app/capture_delivery_fence.h"

namespace orlix::dictation {

inline constexpr std::string_view kDictationPipelineVersion = "extract-v1.9";

struct DictationExtractionJob {
  std::int64_t note_id = 0;
  std::string transcript;  // the raw transcript, before formatting
  std::string owner_key;   // the scope of the note and of every row the run writes
  // The dictation's account (owner key and sign-in generation); every event passes it.
  app::CaptureDeliveryFence fence;
  std::uint64_t privacy_generation_at_capture = 0;
};

// Runs on the calling thread. Never fails: its outcome is the note's processing status (completed, or failed
// with "Failed to fetch note before AI update: {}" / "Failed to persist dictation AI output: {}"), the rows it
// wrote, the log and the events.
void run_dictation_background_extraction(const app::AppHandle& app, DictationExtractionJob job,
                                         std::stop_token stop = {});

// Detaches the run on the blocking pool with the runtime's stop token.
void start_dictation_background_extraction(const app::AppHandle& app, DictationExtractionJob job);

}  // namespace orlix::dictation
