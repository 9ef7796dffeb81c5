/*
 * Builds the reply as one JSON object in a single string, with the nested transcription written in
 * place after its key and the object closed before returning.
 */
#include "capture/capture_result_response.h"

#include "orlix/json/writer.h"

namespace orlix::capture {

std::string capture_result_to_json(const CaptureResultResponse& result) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("filePath", result.file_path);
  object.field_u64("durationMs", result.duration_ms);
  notes::types::json_write_transcript_response(object.key("transcription"), result.transcription);
  object.field_i64("noteId", result.note_id);
  object.close();
  return out;
}

}  // namespace orlix::capture
