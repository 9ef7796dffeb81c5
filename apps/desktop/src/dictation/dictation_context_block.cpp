#include "dictation/dictation_context_block.h"

#include <vector>

#include "dictation/context_field.h"
#include "dictation/target_channel.h"

namespace orlix::dictation {
namespace {

void add_value_line(std::vector<std::string>& lines, std::string_view label, const std::optional<std::string>& value) {
  if (!value) return;
  auto clean = sanitize_context_field(*value, kContextFieldMaxChars);
  if (!clean) return;
  lines.push_back(std::string(label) + json_quote(*clean));
}

}  // namespace

std::optional<std::string> build_dictation_context_block(const std::optional<app::CursorContext>& context,
                                                         const std::optional<std::string>& target_hint) {
  std::vector<std::string> lines;
  if (context) {
    lines.emplace_back(kUntrustedContextHeader);
    add_value_line(lines, "Active app (data): ", context->app_name);
    add_value_line(lines, "Bundle ID (data): ", context->bundle_id);
    add_value_line(lines, "Window title (data): ", context->window_title);
    add_value_line(lines, "Active URL (data): ", context->active_url);
  }
  auto hint = target_hint;
  if (!hint && context) hint = target_channel_hint(*context);
  if (hint) lines.push_back("Target hint: " + *hint);
  if (lines.empty()) return std::nullopt;
  std::string block = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) block += "\n" + lines[i];
  return block;
}

}  // namespace orlix::dictation
