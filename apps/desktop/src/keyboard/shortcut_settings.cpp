/*
 * Reads the whole settings table once into a map and picks the hotkey choices out of it, filling
 * in defaults. A failure to get a connection or to read goes back to the caller unchanged.
 */
#include "keyboard/shortcut_settings.h"

#include <unordered_map>

#include "keyboard/bool_setting.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/settings.h"

namespace orlix::keyboard {
namespace {

using Settings = std::unordered_map<std::string, std::string>;

// The view points into the map's own string, so it is valid only while the map lives; whatever
// goes into the result is copied.
std::optional<std::string_view> setting(const Settings& settings, const std::string& key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return std::string_view(found->second);
}

// The trimmed value of a hotkey key, or `fallback` when it is absent or blank.
std::string hotkey_setting(const Settings& settings, const std::string& key, std::string_view fallback) {
  // Absent and blank both end as an empty view, so one test picks the fallback: " Alt+R " gives
  // "Alt+R", while "   " gives the default.
  const std::string_view trimmed = text::trim_white_space(setting(settings, key).value_or(""));
  return std::string(trimmed.empty() ? fallback : trimmed);
}

}  // namespace

Result<ShortcutSettings> load_shortcut_settings(db::ConnectionPool& pool) {
  auto conn = pool.acquire();
  if (!conn) return conn.error();
  auto settings = db::SettingsRepository().get_all(**conn);
  if (!settings) return settings.error();
  ShortcutSettings saved;
  saved.recording_hotkey = hotkey_setting(*settings, "recordingHotkey", kDefaultRecordingHotkey);
  saved.push_to_talk_hotkey = hotkey_setting(*settings, "dictationPushToTalkHotkey", kDefaultPushToTalkHotkey);
  saved.push_to_talk_enabled = parse_bool_setting(setting(*settings, "dictationPushToTalkEnabled"), true);
  // A blank text counts as absent, which spares the start-up sync a warning about invalid JSON.
  if (auto languages = setting(*settings, "languageHotkeys"); languages && !text::is_blank(*languages)) {
    saved.language_hotkeys = std::string(*languages);
  }
  return saved;
}

}  // namespace orlix::keyboard
