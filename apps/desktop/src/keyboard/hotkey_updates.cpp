#include "keyboard/hotkey_updates.h"

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "keyboard/desktop_error.h"
#include "keyboard/hotkey_conflict.h"
#include "keyboard/hotkey_handlers.h"
#include "keyboard/hotkey_tables.h"
#include "keyboard/keyboard_log.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "platform/accelerator.h"

namespace orlix::keyboard {
namespace {

using platform::GlobalShortcutService;
using Kind = KeyboardFailureKind;

bool same_text(const std::optional<std::string>& current, std::string_view hotkey) {
  return current && text::equals_ignoring_ascii_case(*current, hotkey);
}

std::optional<KeyboardFailure> invalid_format(std::string_view hotkey) {
  auto parsed = platform::parse_accelerator(hotkey);
  if (parsed) return std::nullopt;
  return KeyboardFailure(Kind::InvalidHotkey,
                         fmt::format("Invalid hotkey format '{}': {}", hotkey, desktop_error_text(parsed.error())));
}

// Releases `hotkey`, logging a refusal ("Failed to unregister {noun} '{}': {}") and, when `announce`, the release
// ("Unregistered {noun}: {}"); true when the service gave it up. A text that does not parse was never registered.
bool release(GlobalShortcutService& service, const std::string& hotkey, std::string_view noun, bool announce) {
  if (!platform::parse_accelerator(hotkey)) return false;
  if (auto released = service.unregister_shortcut(hotkey); !released) {
    log::warn(kKeyboardTarget, "Failed to unregister {} '{}': {}", noun, log::untrusted(hotkey),
              log::untrusted(desktop_error_text(released.error())));
    return false;
  }
  if (announce) log::info(kKeyboardTarget, "Unregistered {}: {}", noun, log::untrusted(hotkey));
  return true;
}

// Registers `hotkey` again after its replacement was refused, so the table that still names it stays true.
void restore(GlobalShortcutService& service, const std::string& hotkey, platform::ShortcutHandler handler) {
  if (auto restored = service.register_shortcut(hotkey, std::move(handler)); !restored) {
    log::warn(kKeyboardTarget, "Failed to restore hotkey '{}': {}", log::untrusted(hotkey),
              log::untrusted(desktop_error_text(restored.error())));
  }
}

// One hotkey of a single-slot kind swapped for another: the old one is released, the new one registered, and
// the old one registered again when the service refuses the new one. The slot changes only on success.
struct SlotSwap {
  GlobalShortcutService& service;
  HotkeySlot& slot;
  std::string_view old_noun;  // in the release lines: "old hotkey", "PTT hotkey"
  std::string_view noun;      // in the refusal: "hotkey", "PTT hotkey"
  platform::ShortcutHandler (*handler)(std::string, platform::EventSink&);
  platform::EventSink& events;

  Done run(const std::optional<std::string>& old, std::string_view new_hotkey) const {
    const bool released = old && release(service, *old, old_noun, true);
    const std::string text(new_hotkey);
    if (auto registered = service.register_shortcut(text, handler(text, events)); !registered) {
      if (released) restore(service, *old, handler(*old, events));
      return KeyboardFailure(Kind::HotkeyRefused, fmt::format("Failed to register {} '{}': {}", noun, text,
                                                              desktop_error_text(registered.error())));
    }
    slot.set(text);
    return std::monostate{};
  }
};

std::optional<KeyboardFailure> conflict(std::string_view hotkey, HotkeyKind caller) {
  auto owner = check_hotkey_conflict(hotkey, caller);
  if (!owner) return std::nullopt;
  return KeyboardFailure(Kind::HotkeyConflict, fmt::format("Hotkey '{}' conflicts with {} hotkey", hotkey, *owner));
}

// The first language hotkey whose text another language already claimed, ignoring ASCII case.
std::optional<KeyboardFailure> duplicate_language_hotkey(const json::TextMap& hotkeys) {
  std::map<std::string, std::string> claimed;  // lower-cased text -> language
  for (const auto& [language, hotkey] : hotkeys) {
    auto [first, inserted] = claimed.emplace(text::to_ascii_lowercase(hotkey), language);
    if (!inserted) {
      return KeyboardFailure(Kind::HotkeyConflict, fmt::format("Language hotkey '{}' is assigned to both {} and {}",
                                                               hotkey, first->second, language));
    }
  }
  return std::nullopt;
}

std::optional<KeyboardFailure> invalid_language_hotkey(const json::TextMap& hotkeys) {
  if (auto duplicate = duplicate_language_hotkey(hotkeys)) return duplicate;
  for (const auto& [language, hotkey] : hotkeys) {
    if (auto owner = check_hotkey_conflict(hotkey, HotkeyKind::Language)) {
      return KeyboardFailure(Kind::HotkeyConflict, fmt::format("Language hotkey '{}' for {} conflicts with {} hotkey",
                                                               hotkey, language, *owner));
    }
    if (auto invalid = invalid_format(hotkey)) return invalid;
  }
  return std::nullopt;
}

// Releases every hotkey of `hotkeys`; the languages whose hotkey was released.
std::vector<std::string> release_language_hotkeys(GlobalShortcutService& service, const json::TextMap& hotkeys) {
  std::vector<std::string> released;
  for (const auto& [language, hotkey] : hotkeys) {
    if (release(service, hotkey, "language hotkey", false)) released.push_back(language);
  }
  return released;
}

}  // namespace

Done update_recording_hotkey(const platform::Platform& platform, std::string_view new_hotkey) {
  if (auto refused = conflict(new_hotkey, HotkeyKind::Recording)) return *refused;
  const auto old = current_hotkey().get();
  if (same_text(old, new_hotkey)) {
    log::debug(kKeyboardTarget, "Recording hotkey unchanged (still '{}')", log::untrusted(new_hotkey));
    return std::monostate{};
  }
  if (auto invalid = invalid_format(new_hotkey)) return *invalid;
  const SlotSwap swap{platform.global_shortcuts, current_hotkey(), "old hotkey", "hotkey", recording_handler,
                      platform.events};
  if (auto swapped = swap.run(old, new_hotkey); !swapped) return swapped;
  platform.indicators.set_menu_recording_accelerator(new_hotkey);
  log::info(kKeyboardTarget, "Registered new recording hotkey: {}", log::untrusted(new_hotkey));
  return std::monostate{};
}

Done update_push_to_talk_hotkey(const platform::Platform& platform, std::string_view new_hotkey, bool enabled) {
  const auto old = current_ptt_hotkey().get();
  if (!enabled) {
    if (old) release(platform.global_shortcuts, *old, "PTT hotkey", true);
    current_ptt_hotkey().set(std::nullopt);
    log::info(kKeyboardTarget, "Dictation push-to-talk hotkey disabled");
    return std::monostate{};
  }
  if (same_text(old, new_hotkey)) {
    log::debug(kKeyboardTarget, "Dictation push-to-talk hotkey unchanged (still '{}')", log::untrusted(new_hotkey));
    return std::monostate{};
  }
  if (auto refused = conflict(new_hotkey, HotkeyKind::PushToTalk)) return *refused;
  if (auto invalid = invalid_format(new_hotkey)) return *invalid;
  const SlotSwap swap{platform.global_shortcuts, current_ptt_hotkey(), "PTT hotkey", "PTT hotkey",
                      push_to_talk_handler, platform.events};
  if (auto swapped = swap.run(old, new_hotkey); !swapped) return swapped;
  log::info(kKeyboardTarget, "Registered dictation push-to-talk hotkey: {}", log::untrusted(new_hotkey));
  return std::monostate{};
}

Done update_language_hotkeys(const platform::Platform& platform, const json::TextMap& hotkeys) {
  if (auto invalid = invalid_language_hotkey(hotkeys)) return *invalid;
  auto& service = platform.global_shortcuts;
  const json::TextMap old = language_hotkeys().get();
  const auto released = release_language_hotkeys(service, old);
  std::vector<std::string> registered;
  for (const auto& [language, hotkey] : hotkeys) {
    if (auto done = service.register_shortcut(hotkey, language_handler(language, platform.events)); !done) {
      // Back to the old map: the new ones taken so far go, the old ones released come back.
      for (const auto& taken : registered) (void)service.unregister_shortcut(hotkeys.at(taken));
      for (const auto& language_back : released) {
        restore(service, old.at(language_back), language_handler(language_back, platform.events));
      }
      return KeyboardFailure(Kind::HotkeyRefused, fmt::format("Failed to register language hotkey '{}': {}", hotkey,
                                                              desktop_error_text(done.error())));
    }
    registered.push_back(language);
  }
  language_hotkeys().set(hotkeys);
  return std::monostate{};
}

}  // namespace orlix::keyboard
