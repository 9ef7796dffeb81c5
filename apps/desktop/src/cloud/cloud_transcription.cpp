/*
 * Turns a complete event-stream body into one transcript in a single pass. The loop remembers the
 * latest event name and applies it to the data lines below it. A final transcript is converted at
 * once but held until the body ends, because a later error event still takes precedence.
 */
#include "cloud/cloud_transcription.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "cloud/cloud_request_support.h"

namespace orlix::cloud {
namespace {

// Each field is checked for presence and type by itself, so a wrong type leaves that field's
// default instead of losing the transcript.
CloudTranscription from_final_event(const nlohmann::json& data) {
  CloudTranscription out;
  if (auto text = data.find("text"); text != data.end() && text->is_string()) out.text = text->get<std::string>();
  if (auto language = data.find("language"); language != data.end() && language->is_string()) {
    out.language = language->get<std::string>();
  }
  if (auto confidence = data.find("confidence"); confidence != data.end() && confidence->is_number()) {
    out.confidence = static_cast<float>(confidence->get<double>());
  }
  if (auto segments = data.find("segments"); segments != data.end()) {
    if (auto read = stt::read_transcription_segments(*segments)) out.segments = std::move(*read);
  }
  return out;
}

}  // namespace

Expected<CloudTranscription, CloudError> parse_sse_transcription(std::string_view body) {
  std::string event;
  std::optional<CloudTranscription> final_transcript;
  while (!body.empty()) {
    const auto end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A last line without a newline is still read: `end` is npos, the line takes the rest and the
    // empty body ends the loop.
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (line.starts_with("event: ")) {
      std::string_view name = line.substr(7);
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      // The name holds until the next event line. Blank lines do not reset it, so several data
      // lines can share one name.
      event = std::string(name);
      continue;
    }
    if (!line.starts_with("data: ")) continue;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // skips.
    const auto data = nlohmann::json::parse(line.substr(6), nullptr, false);
    if (data.is_discarded() || !data.is_object()) continue;
    if (event == "error") {
      if (auto message = data.find("error"); message != data.end() && message->is_string()) {
        auto text = message->get<std::string>();
        if (body_mentions(text, {"no speech detected"})) return CloudError::no_speech(std::move(text));
        return CloudError::server(std::move(text));
      }
    } else if (event == "transcript") {
      if (auto is_final = data.find("is_final"); is_final != data.end() && is_final->is_boolean() &&
                                                  is_final->get<bool>()) {
        // A later final event replaces the earlier one whole; their texts are not joined.
        final_transcript = from_final_event(data);
      }
    }
  }
  if (!final_transcript) return CloudError::server("No transcript found in SSE response");
  return std::move(*final_transcript);
}

}  // namespace orlix::cloud
