#include "keyboard/frontmost_app.h"

#include "orlix/core/white_space.h"

namespace orlix::keyboard {
namespace {

std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

commands::FrontmostAppInfo frontmost_app_info(platform::DesktopInput& input) {
  const auto window = input.focused_window();
  return {trimmed_non_empty(window.app_name), trimmed_non_empty(window.app_id)};
}

}  // namespace orlix::keyboard
