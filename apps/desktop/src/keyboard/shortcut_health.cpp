/*
 * Compares the hotkeys held in the process's tables with the saved settings and words each problem
 * as a sentence for the user. shortcut_health loads the settings, copies the tables and the
 * start-up warnings into the report, then lets the helpers append to that one warning list. The
 * verdict comes last, from whether the list is empty.
 */
#include "keyboard/shortcut_health.h"

#include <map>

#include <fmt/format.h>

#include "keyboard/hotkey_conflict.h"
#include "keyboard/hotkey_tables.h"
#include "keyboard/shortcut_settings.h"
#include "orlix/core/ascii_case.h"

namespace orlix::keyboard {
namespace {

using platform::PermissionStatus;

// The saved switch decides what is wrong with the dictation hotkey: when off, a registered one is;
// when on, a missing or different one is. The recording hotkey is tested for presence only, not
// against its saved text.
void add_registration_warnings(const ShortcutHealth& health, const ShortcutSettings& saved,
                               std::vector<std::string>& warnings) {
  if (!health.recording_hotkey) warnings.push_back("Recording hotkey is not registered.");
  if (!saved.push_to_talk_enabled) {
    if (health.dictation_hotkey) warnings.push_back("Dictation push-to-talk is disabled but still registered.");
    return;
  }
  // Letter case alone is no mismatch: a saved "Alt+D" with an active "alt+d" adds no warning.
  if (!health.dictation_hotkey) {
    warnings.push_back("Dictation push-to-talk is enabled but not registered.");
  } else if (!text::equals_ignoring_ascii_case(*health.dictation_hotkey, saved.push_to_talk_hotkey)) {
    warnings.push_back(fmt::format("Dictation hotkey mismatch: expected '{}', active '{}'.", saved.push_to_talk_hotkey,
                                   *health.dictation_hotkey));
  }
}

// Collisions between the registered texts once normalised, which the updates' textual check lets through.
void add_collision_warnings(const ShortcutHealth& health, std::vector<std::string>& warnings) {
  // The first to claim a text stays its owner, so the order of the inserts decides whom a warning
  // names. If recording, dictation and language "de" share one shortcut, two warnings result, and
  // both name Recording as the other side.
  std::map<std::string, std::string> owners;  // normalised text -> owner label
  if (health.recording_hotkey) owners.emplace(normalize_hotkey(*health.recording_hotkey), "Recording");
  if (health.dictation_hotkey) {
    // When the text is already taken, emplace inserts nothing and `owner` points to the earlier
    // entry, whose label the warning needs.
    auto [owner, fresh] = owners.emplace(normalize_hotkey(*health.dictation_hotkey), "Dictation");
    if (!fresh) {
      warnings.push_back(fmt::format("Shortcut conflict detected between {} and Dictation ({}).", owner->second,
                                     *health.dictation_hotkey));
    }
  }
  for (const auto& [language, hotkey] : health.language_hotkeys) {
    auto [owner, fresh] = owners.emplace(normalize_hotkey(hotkey), fmt::format("Language '{}'", language));
    if (!fresh) {
      warnings.push_back(fmt::format("Shortcut conflict detected between {} and Language '{}' ({}).", owner->second,
                                     language, hotkey));
    }
  }
}

void add_permission_warnings(platform::Permissions& permissions, std::vector<std::string>& warnings) {
  if (!permissions.can_post_input_events()) {
    warnings.push_back("Accessibility permission is missing. Dictation paste may fail until access is granted.");
  }
  // Independent of the check above, so a user who lacks both permissions gets two warnings.
  switch (permissions.microphone_status()) {
    case PermissionStatus::Granted:
      break;
    case PermissionStatus::NotDetermined:
      warnings.push_back(
          "Microphone permission has not been granted yet. Dictation push-to-talk cannot start until access is "
          "allowed.");
      break;
    case PermissionStatus::Denied:
      warnings.push_back(
          "Microphone permission is denied. Open System Settings > Privacy & Security > Microphone and enable "
          "ORLIX.");
      break;
    case PermissionStatus::Unknown:
      warnings.push_back(
          "Microphone permission status is unknown. Dictation start may fail until microphone access is "
          "confirmed.");
      break;
  }
}

}  // namespace

KeyboardResult<ShortcutHealth> shortcut_health(app::AppHandle& app) {
  // Read first, because without the saved choices there is nothing to compare with: a failure
  // gives an error, not a partial report.
  auto saved = load_shortcut_settings(*app.state->db());
  if (!saved) {
    return KeyboardFailure(KeyboardFailureKind::Store, "Failed to load settings: ", saved.error());
  }
  ShortcutHealth health;
  health.recording_hotkey = current_hotkey().get();
  health.dictation_hotkey = current_ptt_hotkey().get();
  health.dictation_enabled = saved->push_to_talk_enabled;
  health.language_hotkeys = language_hotkeys().get();
  // This assignment replaces the whole list, so it has to precede the helpers, which append.
  health.warnings = shortcut_startup_warnings().get();
  // The helpers get the report and its own list side by side; they read only the hotkeys from the
  // report while the list grows.
  add_registration_warnings(health, *saved, health.warnings);
  add_collision_warnings(health, health.warnings);
  // With push-to-talk off, the permissions are not even probed, and a missing one leaves the
  // report healthy.
  if (saved->push_to_talk_enabled) add_permission_warnings(app.platform.permissions, health.warnings);
  // Has to stay the last step: a warning added after it would not count.
  health.healthy = health.warnings.empty();
  return health;
}

}  // namespace orlix::keyboard
