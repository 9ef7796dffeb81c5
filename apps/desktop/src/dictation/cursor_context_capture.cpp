#include "dictation/cursor_context_capture.h"

#include <utility>

#include "orlix/core/white_space.h"

namespace orlix::dictation {
app::CursorContext capture_cursor_context(platform::DesktopInput& input, const time::Clock& clock,
                                          std::stop_token stop) {
  const auto window = input.focused_window();
  const auto text = input.focused_text(std::move(stop));
  app::CursorContext context;
  if (auto name = text::trimmed_non_empty(window.app_name)) context.app_name = *name;
  if (auto id = text::trimmed_non_empty(window.app_id)) context.bundle_id = *id;
  context.window_title = text::trimmed_non_empty(window.title);
  context.window_id = window.window;
  if (text) {
    context.active_url = text::trimmed_non_empty(text->document_url);
    context.selected_text = text->selection;
    context.caret_offset = text->caret_offset;
    context.text_before_caret = text->text_before_caret;
  }
  context.captured_at = clock.now();
  return context;
}

}  // namespace orlix::dictation
