// The note record of every note-returning reply and event (NoteResponse), and the record of one transcription
// in the replies of the stop commands and of a transcribed file (TranscriptResponse), with their JSON forms.
//   auto response = types::note_with_data_to_response(std::move(row), tags, action_items, recordings, folder);
//   std::string body = types::note_response_to_json(response);
// NoteResponse keys, always all present, in this order: "id", "title", "summary", "transcriptionText", "tags",
// "createdAt" (RFC 3339, UTC, "+00:00"), "durationMs" (as stored, never clamped), "provider", "audioPath",
// "actionItemCount", "recordingCount", "noteType", "metadata" (the metadata JSON carried as a string),
// "projectId", "processingStatus", "processingError". Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notes/segment_response.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/repository/notes.h"

namespace orlix::notes::types {

struct NoteResponse {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string transcription_text;
  std::vector<std::string> tags;
  time::Timestamp created_at;
  std::int64_t duration_ms = 0;
  std::string provider;
  std::optional<std::string> audio_path;
  std::int32_t action_item_count = 0;
  std::int64_t recording_count = 0;
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> metadata;
  std::optional<std::int64_t> project_id;
  db::ProcessingStatus processing_status = db::ProcessingStatus::Completed;
  std::optional<std::string> processing_error;
};

// Keys "text", "language", "confidence" (null when not finite), "durationMs", "segments" (display form),
// "provider", in that order.
struct TranscriptResponse {
  std::string text;
  std::string language;
  float confidence = 0;
  std::uint64_t duration_ms = 0;
  std::vector<SegmentResponse> segments;
  std::string provider;
};

// "audioPath" is the stored recording path only when it lies inside `recordings_dir` (rows arrive through sync
// as well); any other path is handed out as the empty text.
NoteResponse note_with_data_to_response(db::NoteWithData note, std::vector<std::string> tags,
                                        std::int32_t action_item_count, std::int64_t recording_count,
                                        const std::filesystem::path& recordings_dir);
// The same with the recordings folder resolved once for a whole page.
NoteResponse note_with_data_to_response(db::NoteWithData note, std::vector<std::string> tags,
                                        std::int32_t action_item_count, std::int64_t recording_count,
                                        const files::ResolvedFolder& recordings);

void json_write_note_response(std::string& out, const NoteResponse& note);
std::string note_response_to_json(const NoteResponse& note);
void json_write_transcript_response(std::string& out, const TranscriptResponse& transcript);
std::string transcript_response_to_json(const TranscriptResponse& transcript);

}  // namespace orlix::notes::types
