/*
 * Applies the saved hotkeys through the three update functions and collects what could not be
 * applied. Only unreadable settings end the sync; a failed update becomes a warning and the next
 * one still runs. The finished list goes to the caller and into the shared start-up warnings, with
 * which shortcut_health begins its report. The start-up entry point turns the outcome into one log
 * line.
 */
#include "keyboard/shortcut_settings_sync.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "keyboard/desktop_error.h"
#include "keyboard/hotkey_updates.h"
#include "keyboard/keyboard_log.h"
#include "keyboard/shortcut_settings.h"
#include "keyboard/hotkey_tables.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"

namespace orlix::keyboard {
namespace {

// The saved language hotkeys; an unreadable text adds its warning and gives none.
json::TextMap saved_language_hotkeys(const std::optional<std::string>& text, std::vector<std::string>& warnings) {
  // No stored text is the ordinary case of a user without language hotkeys, so it adds no warning.
  if (!text) return {};
  auto parsed = json::from_text<json::TextMap>(*text);
  if (parsed) return std::move(*parsed);
  // Null when the error is not a JSON reading error; the general error text stands in then.
  const auto* reading = parsed.error().json_error();
  warnings.push_back(fmt::format("Language hotkeys are invalid JSON: {}",
                                 reading ? reading->to_string() : desktop_error_text(parsed.error())));
  return {};
}

}  // namespace

KeyboardResult<std::vector<std::string>> sync_shortcut_settings(app::AppHandle& app) {
  // A failure returns before any update and before the warnings are stored, so hotkeys and earlier
  // warnings stay as they were.
  auto saved = load_shortcut_settings(*app.state->db());
  if (!saved) {
    return KeyboardFailure(KeyboardFailureKind::Store, "Failed to load shortcut settings: ", saved.error());
  }
  const platform::Platform& platform = app.platform;
  std::vector<std::string> warnings;

  if (auto done = update_recording_hotkey(platform, saved->recording_hotkey); !done) {
    warnings.push_back(
        fmt::format("Recording hotkey '{}' was not applied: {}", saved->recording_hotkey, done.error().text()));
  }
  // Unreadable JSON gives an empty map, which is still applied below: the user gets the warning
  // and no language hotkeys are requested.
  const json::TextMap languages = saved_language_hotkeys(saved->language_hotkeys, warnings);
  if (auto done = update_language_hotkeys(platform, languages); !done) {
    warnings.push_back(fmt::format("Language hotkeys were not applied: {}", done.error().text()));
  }
  if (auto done = update_push_to_talk_hotkey(platform, saved->push_to_talk_hotkey, saved->push_to_talk_enabled);
      !done) {
    warnings.push_back(fmt::format("Dictation push-to-talk hotkey '{}' was not applied: {}",
                                   saved->push_to_talk_hotkey, done.error().text()));
  }
  // Set even when empty, so a sync without problems clears the warnings of an earlier one.
  shortcut_startup_warnings().set(warnings);
  return warnings;
}

// Returns nothing, so a failed sync ends in the log and leaves its caller no error to handle.
void sync_shortcut_settings_at_startup(app::AppHandle& app) {
  auto warnings = sync_shortcut_settings(app);
  if (!warnings) {
    log::warn(kKeyboardTarget, "Failed to sync shortcut settings: {}", log::untrusted(warnings.error().text()));
  } else if (!warnings->empty()) {
    // The warnings quote saved hotkeys and error texts, hence the untrusted wrapper. They are
    // joined into a single entry: "a" and "b" are logged as "a; b" with a count of 2.
    log::warn(kKeyboardTarget, "Shortcut settings synced with {} warning(s): {}", warnings->size(),
              log::untrusted(fmt::format("{}", fmt::join(*warnings, "; "))));
  } else {
    log::info(kKeyboardTarget, "Shortcut settings synced from persisted configuration");
  }
}

}  // namespace orlix::keyboard
