// The reply of a capture's stop or append: the recording, its transcription and the note it went to.
//   std::string body = capture_result_to_json({.file_path = wav, .duration_ms = 9000, .note_id = 12});
#pragma once

#include <cstdint>
#include <string>

#include "notes/note_response.h"

namespace orlix::capture {

// JSON keys "filePath", "durationMs", "transcription", "noteId", in that order.
struct CaptureResultResponse {
  std::string file_path;
  std::uint64_t duration_ms = 0;
  notes::types::TranscriptResponse transcription;
  std::int64_t note_id = 0;
};
std::string capture_result_to_json(const CaptureResultResponse& result);

}  // namespace orlix::capture
