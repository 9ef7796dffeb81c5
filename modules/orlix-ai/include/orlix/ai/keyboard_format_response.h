// The reply of the keyboard formatting commands: the formatted text with what was detected about its
// destination. The hints are top-level keys, not a nested object as in the language model's answer.
//   return json::to_text(ai::keyboard_format_response(answer));
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/ai/keyboard_format_result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

struct KeyboardFormatResponse {
  KeyboardContentType content_type = KeyboardContentType::Other;
  std::string formatted_text;
  float confidence = 0;  // written as null when not finite
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
};

inline KeyboardFormatResponse keyboard_format_response(const KeyboardFormatResult& answer) {
  return {answer.content_type,       answer.formatted_text,   answer.confidence,
          answer.metadata.recipient, answer.metadata.subject, answer.metadata.language};
}

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::KeyboardFormatResponse> {
  using T = ai::KeyboardFormatResponse;
  static constexpr std::string_view name = "KeyboardFormatResponse";
  static constexpr auto fields = std::tuple{
      required("contentType", &T::content_type),
      required("formattedText", &T::formatted_text),
      required("confidence", &T::confidence),
      optional("recipient", &T::recipient),
      optional("subject", &T::subject),
      optional("language", &T::language),
  };
};

}  // namespace orlix::json
