// The health report of the user's hotkeys: what is registered now against what is saved, collisions between
// the registered texts, the permissions push-to-talk needs, and the start-up sync's warnings (which keep the
// report unhealthy until the next start, whatever the user fixes meanwhile).
//   auto health = keyboard::shortcut_health(app);  if (health) reply(json::to_text(*health));
// Reads the tables of hotkey_tables.h and the settings; it does not ask the shortcut service what it holds.
// Blocking (a database read, the permission probes); safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_handle.h"
#include "keyboard/keyboard_failure.h"
#include "orlix/json/record.h"
#include "orlix/json/text_map.h"

namespace orlix::keyboard {

struct ShortcutHealth {
  std::optional<std::string> recording_hotkey;
  std::optional<std::string> dictation_hotkey;
  bool dictation_enabled = true;
  json::TextMap language_hotkeys;
  std::vector<std::string> warnings;
  bool healthy = true;  // exactly when there are no warnings
};

// Store, "Failed to load settings: {}", when the settings cannot be read.
KeyboardResult<ShortcutHealth> shortcut_health(app::AppHandle& app);

}  // namespace orlix::keyboard

namespace orlix::json {

template <>
struct Record<keyboard::ShortcutHealth> {
  using T = keyboard::ShortcutHealth;
  static constexpr std::string_view name = "ShortcutHealth";
  static constexpr auto fields =
      std::tuple{optional("recordingHotkey", &T::recording_hotkey), optional("dictationHotkey", &T::dictation_hotkey),
                 required("dictationEnabled", &T::dictation_enabled), required("languageHotkeys", &T::language_hotkeys),
                 required("warnings", &T::warnings), required("healthy", &T::healthy)};
};

}  // namespace orlix::json
