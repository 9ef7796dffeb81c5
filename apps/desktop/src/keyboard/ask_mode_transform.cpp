#include "keyboard/ask_mode_transform.h"

#include "keyboard/context_snapshot.h"
#include "orlix/core/white_space.h"

namespace orlix::keyboard {

records::Outcome<std::monostate> ask_mode_transform(app::AppHandle& app) {
  auto snapshot = context_snapshot(app, {.include_clipboard = true, .include_selection = true});
  if (!snapshot) return records::CommandError("Failed to capture selection: " + snapshot.error().message());
  if (!snapshot->selection_text || text::is_blank(*snapshot->selection_text)) {
    return records::CommandError("No text selected. Select text in any app first.");
  }
  return records::CommandError("GEMINI_API_KEY not configured");
}

}  // namespace orlix::keyboard
