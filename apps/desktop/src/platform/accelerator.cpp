#include "platform/accelerator.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::platform {
namespace {

struct Name {
  std::string_view text;  // lower-case
  std::string_view keysym;
};

std::optional<std::uint8_t> modifier_named(std::string_view lowered) {
  struct ModifierName {
    std::string_view text;
    std::uint8_t bit;
  };
  static constexpr std::array<ModifierName, 13> kModifiers{{
      {"commandorcontrol", kControl}, {"cmdorctrl", kControl}, {"commandorctrl", kControl},
      {"cmdorcontrol", kControl},     {"control", kControl},   {"ctrl", kControl},
      {"shift", kShift},              {"alt", kAlt},           {"option", kAlt},
      {"super", kSuper},              {"command", kSuper},     {"cmd", kSuper},
      {"meta", kSuper},
  }};
  for (const auto& m : kModifiers) {
    if (m.text == lowered) return m.bit;
  }
  return std::nullopt;
}

// Named keys other than letters, digits and function keys, with the keysym each stands for.
constexpr std::array<Name, 42> kNamedKeys{{
    {"escape", "Escape"},     {"esc", "Escape"},          {"space", "space"},      {"enter", "Return"},
    {"return", "Return"},     {"tab", "Tab"},             {"backspace", "BackSpace"}, {"delete", "Delete"},
    {"insert", "Insert"},     {"home", "Home"},           {"end", "End"},          {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"}, {"up", "Up"},              {"down", "Down"},        {"left", "Left"},
    {"right", "Right"},       {"arrowup", "Up"},          {"arrowdown", "Down"},   {"arrowleft", "Left"},
    {"arrowright", "Right"},  {",", "comma"},             {"comma", "comma"},      {".", "period"},
    {"period", "period"},     {"/", "slash"},             {"slash", "slash"},      {";", "semicolon"},
    {"semicolon", "semicolon"}, {"'", "apostrophe"},      {"quote", "apostrophe"}, {"[", "bracketleft"},
    {"bracketleft", "bracketleft"}, {"]", "bracketright"}, {"bracketright", "bracketright"}, {"\\", "backslash"},
    {"backslash", "backslash"}, {"-", "minus"},           {"minus", "minus"},      {"=", "equal"},
    {"equal", "equal"},       {"`", "grave"},
}};

std::optional<std::string> key_named(std::string_view lowered) {
  if (lowered.size() == 1 && ((lowered[0] >= 'a' && lowered[0] <= 'z') || (lowered[0] >= '0' && lowered[0] <= '9'))) {
    return std::string(lowered);
  }
  // "KeyE" and "Digit5", the names of physical keys, also name their character.
  if (lowered.size() == 4 && lowered.substr(0, 3) == "key" && lowered[3] >= 'a' && lowered[3] <= 'z') {
    return std::string(1, lowered[3]);
  }
  if (lowered.size() == 6 && lowered.substr(0, 5) == "digit" && lowered[5] >= '0' && lowered[5] <= '9') {
    return std::string(1, lowered[5]);
  }
  if (lowered.size() >= 2 && lowered.size() <= 3 && lowered[0] == 'f') {
    int n = 0;
    for (char c : lowered.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 24 && lowered[1] != '0') return fmt::format("F{}", n);
    return std::nullopt;
  }
  for (const auto& k : kNamedKeys) {
    if (k.text == lowered) return std::string(k.keysym);
  }
  return std::nullopt;
}

error::Error invalid(std::string_view text, std::string_view reason) {
  return error::Error::validation(fmt::format("Invalid accelerator \"{}\": {}", text, reason));
}

}  // namespace

std::string Accelerator::gtk_text() const {
  std::string out;
  if (modifiers & kControl) out += "<Control>";
  if (modifiers & kShift) out += "<Shift>";
  if (modifiers & kAlt) out += "<Alt>";
  if (modifiers & kSuper) out += "<Super>";
  return out + key;
}

std::string Accelerator::display_text() const {
  std::string out;
  if (modifiers & kControl) out += "Ctrl+";
  if (modifiers & kShift) out += "Shift+";
  if (modifiers & kAlt) out += "Alt+";
  if (modifiers & kSuper) out += "Super+";
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return out + static_cast<char>(key[0] - 'a' + 'A');
  for (const auto& k : kNamedKeys) {
    // Punctuation reads better as its character than as its keysym name.
    if (k.keysym == key && k.text.size() == 1) return out + std::string(k.text);
  }
  return out + key;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  bool have_key = false;
  // Saved hotkeys may carry spaces around their separators ("Ctrl + E"); a lone key is taken as it is.
  const bool several_parts = text.find('+') != std::string_view::npos;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    // A "+" right after a separator is the plus key itself ("Ctrl++"), which this syntax does not offer.
    if (plus == std::string_view::npos) plus = text.size();
    std::string_view token = text.substr(start, plus - start);
    if (several_parts) token = text::trim_white_space(token);
    start = plus + 1;
    if (token.empty()) return invalid(text, "empty part");
    const std::string lowered = text::to_ascii_lowercase(token);
    if (auto bit = modifier_named(lowered)) {
      if (have_key) return invalid(text, "modifier after the key");
      if (accelerator.modifiers & *bit) return invalid(text, fmt::format("repeated modifier \"{}\"", token));
      accelerator.modifiers |= *bit;
      continue;
    }
    auto key = key_named(lowered);
    if (!key) return invalid(text, fmt::format("unknown key \"{}\"", token));
    if (have_key) return invalid(text, "more than one key");
    accelerator.key = std::move(*key);
    have_key = true;
  }
  if (!have_key) return invalid(text, "no key");
  return accelerator;
}

}  // namespace orlix::platform
