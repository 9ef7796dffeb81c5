// The reply of the keyboard formatting commands: the text to paste, its kind and the hints found in it.
// Members are written in declared order, absent ones as null.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct KeyboardTextResult {
  std::string content_type;  // lower case: "email", "sms", "note", "code", "command" or "other"
  std::string formatted_text;
  float confidence = 0;  // 0 when nothing was formatted
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  friend bool operator==(const KeyboardTextResult&, const KeyboardTextResult&) = default;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::KeyboardTextResult> {
  using T = records::KeyboardTextResult;
  static constexpr std::string_view name = "KeyboardTextResult";
  static constexpr auto fields =
      std::tuple{required("contentType", &T::content_type), required("formattedText", &T::formatted_text),
                 required("confidence", &T::confidence),    optional("recipient", &T::recipient),
                 optional("subject", &T::subject),          optional("language", &T::language)};
};

}  // namespace orlix::json
