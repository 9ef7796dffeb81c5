// The focused application as a dictation or a keyboard command captured it: which application and window
// had the focus, the web page it showed, and what its focused text field held. Created by a capture, carried
// by value into formatting and delivery; a dictation's start-up capture is kept on its RecordingSession.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::app {

inline constexpr std::string_view kUnknownAppName = "Unknown";
inline constexpr std::string_view kUnknownBundleId = "unknown";

struct CursorContext {
  std::string app_name{kUnknownAppName};    // trimmed; "Unknown" when it could not be read, never empty
  std::string bundle_id{kUnknownBundleId};  // trimmed; "unknown" when it could not be read, never empty
  std::optional<std::string> window_title;  // trimmed, absent when empty
  std::optional<std::string> active_url;    // the page of a browser's focused document, absent otherwise
  time::Timestamp captured_at{};            // when the capture's result arrived (UTC)
  // What the focused text field held. Kept for the formatting of this one dictation only: never logged,
  // stored or sent.
  std::optional<std::string> selected_text;
  std::optional<std::int64_t> caret_offset;
  std::optional<std::string> text_before_caret;
  // The focused top-level window, for bringing it back before a paste; 0 when unknown. Never serialised.
  std::uint64_t window_id = 0;
  friend bool operator==(const CursorContext&, const CursorContext&) = default;
};

}  // namespace orlix::app
