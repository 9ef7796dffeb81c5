// The text one dictation delivers, as the formatting made it: the text itself, the kind of content, hints found
// in it, which model produced it and the rules it applied. The raw form is the transcript unchanged, used
// whenever formatting is skipped, fails or takes too long, so a dictation is always delivered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::dictation {

struct DictationFormatOutcome {
  std::string formatted_text;
  std::string content_type = "other";  // lower case: "email", "sms", "note", "code", "command", "other", ...
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  std::optional<std::string> model;          // the local model's name, "cloud-proxy" for the backend
  std::optional<std::string> rules_applied;  // a compact JSON array of rule tags
  float confidence = 0;
  friend bool operator==(const DictationFormatOutcome&, const DictationFormatOutcome&) = default;
};

// `raw_text` unchanged, content type "other", confidence 0, nothing else.
inline DictationFormatOutcome raw_dictation_format(std::string_view raw_text) {
  return {.formatted_text = std::string(raw_text)};
}

}  // namespace orlix::dictation
