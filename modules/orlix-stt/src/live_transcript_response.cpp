/*
 * Parses one live transcript message from JSON text; failure comes back in the Result.
 */
#include "orlix/stt/live_transcript_response.h"

#include "orlix/json/convert.h"

namespace orlix::stt {

Result<LiveTranscriptResponse> read_live_transcript_response(std::string_view message) {
  return json::from_text<LiveTranscriptResponse>(message);
}

}  // namespace orlix::stt
