// The provider messages that the backend relays on a cloud live session's socket, and what the session keeps
// of them: the committed transcript and the latest recognised text. The reader task calls
// handle_live_provider_message for every JSON frame; previews go out only while the session is current.
//   LiveReaderResult result;
//   handle_live_provider_message(json::parse(R"({"type":"final","text":"hi"})"), *preview, sequence, result);
// Runs on the session's reader thread; the result belongs to that thread until it is handed to the stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "live_transcript/live_preview.h"
#include "orlix/core/result.h"

namespace orlix::cloud_live {

struct LiveReaderResult {
  std::string final_transcript;  // the committed text of the session
  std::string latest_partial;    // the most recent recognised text, final or not

  // The trimmed committed text when not empty, else the trimmed latest text when not empty, else nothing.
  std::optional<std::string> best_text() const;
};

// Applies one message ("final", "partial", "transcript", "post_final_transcript") to `result` and publishes
// the preview through `preview` while `sequence` is current. An "error" message fails with a transcription
// error carrying its "error" text ("Unknown live transcription error" without one). Anything else (not an
// object, no "type", another type) is ignored.
Status handle_live_provider_message(const nlohmann::json& message, live_transcript::LivePreview& preview,
                                    std::uint64_t sequence, LiveReaderResult& result);

// Whether `message` closes the session's text: a "final" or a "post_final_transcript" message.
bool is_closing_provider_message(const nlohmann::json& message);

}  // namespace orlix::cloud_live
