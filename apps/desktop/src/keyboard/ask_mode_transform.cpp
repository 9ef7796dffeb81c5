/*
 * Looks for selected text through context_snapshot() and ends in a KeyboardFailure on every path,
 * which tells how far the call got.
 */
#include "keyboard/ask_mode_transform.h"

#include "keyboard/context_snapshot.h"
#include "orlix/core/white_space.h"

namespace orlix::keyboard {

Done ask_mode_transform(app::AppHandle& app) {
  auto snapshot = context_snapshot(app, {.include_clipboard = true, .include_selection = true});
  if (!snapshot) {
    return failure_as(snapshot.error().kind(), "Failed to capture selection: ", snapshot.error());
  }
  // A selection of white space only counts as none and gets the same message.
  if (!snapshot->selection_text || text::is_blank(*snapshot->selection_text)) {
    return KeyboardFailure(KeyboardFailureKind::NothingSelected, "No text selected. Select text in any app first.");
  }
  return KeyboardFailure(KeyboardFailureKind::NotConfigured, "GEMINI_API_KEY not configured");
}

}  // namespace orlix::keyboard
