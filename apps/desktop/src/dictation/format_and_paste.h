// Formats an already transcribed dictation for the focused application and pastes it there, falling back to
// the clipboard when the paste is refused; emits "dictation-complete" with the delivered text. Nothing is
// stored and no application is activated: the text goes to whatever has the keyboard focus.
//   auto delivered = dictation::format_and_paste_dictation(app, text);
// Blocking (the context capture, the formatting within its limit, the paste): run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>

#include "app/app_handle.h"
#include "orlix/json/record.h"
#include "dictation/dictation_failure.h"

namespace orlix::dictation {

struct DeliveredDictation {
  std::string text;
  bool pasted = false;  // false: the text was put on the clipboard instead
};

// How long the formatting may take: 8 s plus a second per 250 characters, at most 35 s. After it the raw text
// is delivered.
std::chrono::seconds format_and_paste_time_limit(std::size_t chars);

// Errors: "No text to format" (NoText) for a blank text (before anything else), and when both the paste and the
// clipboard fail, the clipboard's error (ClipboardFailed).
DictationResult<DeliveredDictation> format_and_paste_dictation(app::AppHandle& app, std::string_view text);

}  // namespace orlix::dictation

namespace orlix::json {

template <>
struct Record<dictation::DeliveredDictation> {
  using T = dictation::DeliveredDictation;
  static constexpr std::string_view name = "DeliveredDictation";
  static constexpr auto fields = std::tuple{required("text", &T::text), required("pasted", &T::pasted)};
};

}  // namespace orlix::json
