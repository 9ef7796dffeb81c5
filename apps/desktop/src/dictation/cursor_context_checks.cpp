#include "dictation/cursor_context_checks.h"

#include "dictation/target_channel.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {
namespace {

bool is_known(std::string_view value) {
  const auto trimmed = text::trim_white_space(value);
  return !trimmed.empty() && !text::equals_ignoring_ascii_case(trimmed, "unknown");
}

bool present_and_not_blank(const std::optional<std::string>& value) { return value && !text::is_blank(*value); }

}  // namespace

bool is_orlix_bundle(std::string_view bundle_id) {
  const auto trimmed = text::trim_white_space(bundle_id);
  if (trimmed.empty()) return false;
  return text::to_ascii_lowercase(trimmed).find("orlix") != std::string::npos;
}

bool is_usable_cursor_context(const app::CursorContext& context) {
  return is_known(context.app_name) && is_known(context.bundle_id) && !is_orlix_bundle(context.bundle_id);
}

std::string describe_cursor_context_for_logs(const app::CursorContext& context) {
  std::string line = "bundle=" + context.bundle_id;
  if (auto hint = target_channel_hint(context)) line += " | hint=" + *hint;
  if (present_and_not_blank(context.active_url)) line += " | has_web_context=true";
  if (present_and_not_blank(context.window_title)) line += " | has_window_title=true";
  return line;
}

}  // namespace orlix::dictation
