// The language model's answer to a keyboard formatting request: the formatted text, the kind of destination it
// detected, a confidence and optional hints. A missing hints block means no hints; a null one fails the answer.
//   Result<KeyboardFormatResult> r = ai::read_keyboard_format_result(answer_text);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

enum class KeyboardContentType { Email, Sms, Note, Code, Command, Other };

struct KeyboardMetadata {
  std::optional<std::string> recipient;  // when one is clearly present (e-mail or message)
  std::optional<std::string> subject;    // the e-mail subject
  std::optional<std::string> language;   // the output language, as a code or a name
};

struct KeyboardFormatResult {
  KeyboardContentType content_type = KeyboardContentType::Other;
  std::string formatted_text;
  float confidence = 0;
  KeyboardMetadata metadata;
};

// Reads the language model's formatting answer (one JSON text); fails with the first reading failure.
Result<KeyboardFormatResult> read_keyboard_format_result(std::string_view text);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::KeyboardContentType> {
  static constexpr std::string_view names[] = {"email", "sms", "note", "code", "command", "other"};
};

template <>
struct Record<ai::KeyboardMetadata> {
  using T = ai::KeyboardMetadata;
  static constexpr std::string_view name = "KeyboardMetadata";
  static constexpr auto fields = std::tuple{
      optional("recipient", &T::recipient),
      optional("subject", &T::subject),
      optional("language", &T::language),
  };
};

template <>
struct Record<ai::KeyboardFormatResult> {
  using T = ai::KeyboardFormatResult;
  static constexpr std::string_view name = "KeyboardFormatResult";
  static constexpr auto fields = std::tuple{
      required("content_type", &T::content_type),
      required("formatted_text", &T::formatted_text),
      required("confidence", &T::confidence),
      defaulted("metadata", &T::metadata),
  };
};

}  // namespace orlix::json
