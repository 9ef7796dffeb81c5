#include "keyboard/frontmost_app.h"

#include "orlix/core/white_space.h"

namespace orlix::keyboard {
records::FrontmostAppInfo frontmost_app_info(platform::DesktopInput& input) {
  const auto window = input.focused_window();
  return {text::trimmed_non_empty(window.app_name), text::trimmed_non_empty(window.app_id)};
}

}  // namespace orlix::keyboard
