// The user's saved hotkey choices, read from the settings table as the start-up sync and the health report
// use them: `recordingHotkey` and `dictationPushToTalkHotkey` trimmed, with their defaults when absent or
// blank; `dictationPushToTalkEnabled` through parse_bool_setting, true when absent; `languageHotkeys` as
// stored (a JSON object), none when absent or blank.
//   auto saved = keyboard::load_shortcut_settings(*app.state->db());  if (!saved) return ...;
// Blocking (one database read); safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection_pool.h"

namespace orlix::keyboard {

inline constexpr std::string_view kDefaultRecordingHotkey = "CommandOrControl+Shift+E";
inline constexpr std::string_view kDefaultPushToTalkHotkey = "CommandOrControl+Shift+D";

struct ShortcutSettings {
  std::string recording_hotkey;
  std::optional<std::string> language_hotkeys;  // the stored JSON text, not blank
  std::string push_to_talk_hotkey;
  bool push_to_talk_enabled = true;
};

// Fails with the database's error.
Result<ShortcutSettings> load_shortcut_settings(db::ConnectionPool& pool);

}  // namespace orlix::keyboard
