// The result of a cloud batch transcription, read from the backend's event-stream reply.
//   auto t = cloud::parse_sse_transcription(body);   // the last final "transcript" event, or the "error" event
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_error.h"
#include "orlix/core/expected.h"
#include "orlix/stt/transcription_segment.h"

namespace orlix::cloud {

struct CloudTranscription {
  std::string text;
  std::string language = "auto";  // "auto" when the reply names none
  float confidence = 0.9f;        // 0.9 when the reply gives none
  std::vector<stt::TranscriptionSegment> segments;  // empty when absent or when any element is unreadable
};

// Reads the reply body line by line: "event: " lines name the event, "data: " lines carry one JSON object each.
// An "error" event with a string "error" ends the parse with Server (that text; NoSpeech when it says, ASCII
// case ignored, "no speech detected"), even after a transcript; the
// last "transcript" event whose "is_final" is true is the result; none at all is Server "No transcript found
// in SSE response". Malformed lines and events of other names are skipped. Pure.
Expected<CloudTranscription, CloudError> parse_sse_transcription(std::string_view body);

}  // namespace orlix::cloud
