// What the front end tells the keyboard formatting commands about the focused application (their argument
// "context"): four optional texts, each absent or null when missing. A member given twice, or of another JSON
// type than text or null, is an argument error; other keys are ignored.
//   auto context = optional_arg<keyboard::KeyboardContextInput>(call, "context");
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::keyboard {

struct KeyboardContextInput {
  std::optional<std::string> app_name;
  std::optional<std::string> bundle_id;
  std::optional<std::string> clipboard_text;
  std::optional<std::string> selection_text;
  friend bool operator==(const KeyboardContextInput&, const KeyboardContextInput&) = default;
};

}  // namespace orlix::keyboard

namespace orlix::json {

template <>
struct Record<keyboard::KeyboardContextInput> {
  using T = keyboard::KeyboardContextInput;
  static constexpr std::string_view name = "KeyboardContextInput";
  static constexpr auto fields = std::tuple{optional("appName", &T::app_name), optional("bundleId", &T::bundle_id),
                                            optional("clipboardText", &T::clipboard_text),
                                            optional("selectionText", &T::selection_text)};
};

}  // namespace orlix::json
