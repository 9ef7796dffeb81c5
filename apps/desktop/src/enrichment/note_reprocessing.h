// Runs the whole enrichment of an existing note again from its stored transcript: the transcript rebuilt from
// the note's linked clips, the extraction (backend, then the local AI processor, then the rules), the formatting,
// the metadata merge, one storing transaction, the tags, and the refreshed note as the reply. The front end
// follows it through "note-ai-progress" ("analysis", then "completed" or "failed") and "note-ai-complete".
//   auto note = reprocess_note_scoped(app, note_id, std::nullopt, UserContent::Replace);
//   if (!note) return commands::room_error(note.error());   // in the command layer
// The run holds the AI processor slot's read side from start to end, so its callers must hold none. Account
// changes are detected (the backend calls' validators, the checks before and after storing), not prevented.
// Blocks on the database and the backend: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "enrichment/enrichment_failure.h"
#include "notes/note_response.h"

namespace orlix::enrichment {

// Where a run's working text comes from: the note's linked clips joined oldest first (and written back as its
// main transcription), or the main transcription as stored, for a caller that has just rebuilt it from every
// clip (a retranscription whose merged job leaves the clips' own rows untouched).
enum class ReprocessText { FromClips, MainTranscription };

// What a run does with the note's own title, summary and tags: replaces them with the extraction's, or keeps
// them and only adds the AI tags (the degraded retry).
enum class UserContent { Replace, Preserve };

// What a run cancelled on its stop token answers; it stores nothing and leaves the note's status as it was.
inline constexpr std::string_view kReprocessCancelledText = "Reprocessing cancelled";

// `owner`: the account the work belongs to (the signed-in one when absent); `content`: see UserContent.
// Fails as NotFound ("Note not found", "Main transcription not found", "Note not found after update"),
// InvalidInput ("Note has no transcription text to process"), Store (a database error), the storing
// transaction's own kind under "Failed to update note and Fitness history: {}", or Failed
// (kCaptureSavedToOriginalAccount, kReprocessCancelledText, the token resolution's failure).
EnrichmentResult<notes::types::NoteResponse> reprocess_note_scoped(const app::AppHandle& app, std::int64_t note_id,
                                                                   std::optional<app::CaptureOwnerContext> owner,
                                                                   UserContent content,
                                                                   ReprocessText source = ReprocessText::FromClips,
                                                                   std::stop_token stop = {});

}  // namespace orlix::enrichment
