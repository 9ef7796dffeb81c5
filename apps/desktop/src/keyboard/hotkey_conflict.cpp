#include "keyboard/hotkey_conflict.h"

#include <fmt/format.h>

#include "keyboard/hotkey_tables.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::keyboard {
namespace {

bool holds(const std::optional<std::string>& registered, std::string_view hotkey) {
  return registered && text::equals_ignoring_ascii_case(*registered, hotkey);
}

}  // namespace

std::string normalize_hotkey(std::string_view hotkey) {
  std::string out;
  std::size_t start = 0;
  while (start <= hotkey.size()) {
    std::size_t plus = hotkey.find('+', start);
    if (plus == std::string_view::npos) plus = hotkey.size();
    const std::string_view part = text::trim_white_space(hotkey.substr(start, plus - start));
    start = plus + 1;
    if (part.empty()) continue;
    if (!out.empty()) out += '+';
    out += text::to_ascii_lowercase(part);
  }
  return out;
}

std::optional<std::string> check_hotkey_conflict(std::string_view hotkey, HotkeyKind caller) {
  if (caller != HotkeyKind::Recording && holds(current_hotkey().get(), hotkey)) return "Recording";
  if (caller != HotkeyKind::PushToTalk && holds(current_ptt_hotkey().get(), hotkey)) return "Push-to-Talk";
  if (caller != HotkeyKind::Language) {
    for (const auto& [language, text] : language_hotkeys().get()) {
      if (text::equals_ignoring_ascii_case(text, hotkey)) return fmt::format("Language ({})", language);
    }
  }
  return std::nullopt;
}

}  // namespace orlix::keyboard
