/*
 * Checks the shortcut health report, which compares the hotkeys in the app's tables with the saved
 * settings and the permission state and lists what does not fit as warnings. Tests fill the tables
 * directly, then read the report through the function or the get_shortcut_health command. Saved
 * settings stay in place between the rows of a loop, so row order matters where a row leaves
 * something unset.
 */
#include "keyboard/shortcut_health.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/hotkey_test.h"

namespace orlix::keyboard {
namespace {

using platform::PermissionStatus;
using Lines = std::vector<std::string>;

class ShortcutHealthReport : public testing::HotkeyTest {
 protected:
  // Both permissions start granted, so a permission warning shows up only where a test takes one
  // away.
  ShortcutHealthReport() {
    app.permissions.set_input_events(true);
    app.permissions.set_microphone(PermissionStatus::Granted);
  }

  Lines warnings() {
    auto health = shortcut_health(app.handle);
    if (!health) {
      ADD_FAILURE() << health.error().text();
      return {};
    }
    // Healthy must mean exactly that there are no warnings, whatever the calling test is about.
    EXPECT_EQ(health->healthy, health->warnings.empty());
    return health->warnings;
  }
};

// The languages are set as fr, de and come back sorted as de, fr. The lower-case dictation hotkey
// raises no mismatch against the default CommandOrControl+Shift+D, yet is reported as written.
TEST_F(ShortcutHealthReport, ReplyKeepsItsKeyOrderAndIgnoresLetterCase) {
  current_hotkey().set("CommandOrControl+Shift+E");
  current_ptt_hotkey().set("commandorcontrol+shift+d");
  language_hotkeys().set({{"fr", "Alt+1"}, {"de", "Alt+2"}});
  EXPECT_EQ(app.call("get_shortcut_health", "{}"),
            R"(ok:{"recordingHotkey":"CommandOrControl+Shift+E","dictationHotkey":"commandorcontrol+shift+d",)"
            R"("dictationEnabled":true,"languageHotkeys":{"de":"Alt+2","fr":"Alt+1"},"warnings":[],"healthy":true})");

  testing::clear_hotkey_tables();
  save_setting("dictationPushToTalkEnabled", "off");
  EXPECT_EQ(app.call("get_shortcut_health", "{}"),
            R"(ok:{"recordingHotkey":null,"dictationHotkey":null,"dictationEnabled":false,"languageHotkeys":{},)"
            R"("warnings":["Recording hotkey is not registered."],"healthy":false})");
}

// The row without a saved switch has to come first, since later rows leave theirs saved. Absent
// means enabled, while an empty text means disabled. No dictation hotkey is saved, so the default
// is the expected one. Extra spaces count as a mismatch here, although a difference in letter case
// does not.
TEST_F(ShortcutHealthReport, RegistrationsAreComparedWithTheSavedChoice) {
  const struct {
    const char* name;
    std::optional<std::string> registered;
    std::optional<const char*> enabled;
    Lines warnings;
  } cases[] = {
      {"enabled_missing", std::nullopt, std::nullopt, {"Dictation push-to-talk is enabled but not registered."}},
      {"mismatch", "Alt+D", "1", {"Dictation hotkey mismatch: expected 'CommandOrControl+Shift+D', active 'Alt+D'."}},
      {"spaces_differ", "CommandOrControl + Shift + D", "yes",
       {"Dictation hotkey mismatch: expected 'CommandOrControl+Shift+D', active 'CommandOrControl + Shift + D'."}},
      {"disabled_but_held", "Alt+D", "no", {"Dictation push-to-talk is disabled but still registered."}},
      {"disabled", std::nullopt, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    current_hotkey().set("Alt+R");
    current_ptt_hotkey().set(c.registered);
    if (c.enabled) save_setting("dictationPushToTalkEnabled", *c.enabled);
    EXPECT_EQ(warnings(), c.warnings);
  }
}

// For collisions both letter case and spaces are ignored, and the text shown is that of the later
// holder. Dictation and Language 'en' also share a hotkey, but en is reported once, against
// Recording, the first holder.
TEST_F(ShortcutHealthReport, CollisionsAreFoundOnNormalisedTexts) {
  current_hotkey().set("CommandOrControl+Shift+E");
  current_ptt_hotkey().set("CommandOrControl + Shift + E");
  language_hotkeys().set({{"de", "alt+1"}, {"en", "commandorcontrol+shift+e"}, {"fr", "Alt + 1"}});
  // Saved with the same spaces as the registered hotkey; otherwise a mismatch warning would join
  // the list.
  save_setting("dictationPushToTalkHotkey", "CommandOrControl + Shift + E");
  EXPECT_EQ(warnings(),
            (Lines{"Shortcut conflict detected between Recording and Dictation (CommandOrControl + Shift + E).",
                   "Shortcut conflict detected between Recording and Language 'en' (commandorcontrol+shift+e).",
                   "Shortcut conflict detected between Language 'de' and Language 'fr' (Alt + 1)."}));
}

TEST_F(ShortcutHealthReport, PermissionsCountOnlyWhilePushToTalkIsEnabled) {
  current_hotkey().set("Alt+R");
  current_ptt_hotkey().set("CommandOrControl+Shift+D");
  const struct {
    PermissionStatus microphone;
    bool input_events;
    Lines warnings;
  } cases[] = {
      {PermissionStatus::Granted, false,
       {"Accessibility permission is missing. Dictation paste may fail until access is granted."}},
      {PermissionStatus::NotDetermined, true,
       {"Microphone permission has not been granted yet. Dictation push-to-talk cannot start until access is "
        "allowed."}},
      {PermissionStatus::Denied, true,
       {"Microphone permission is denied. Open System Settings > Privacy & Security > Microphone and enable ORLIX."}},
      {PermissionStatus::Unknown, false,
       {"Accessibility permission is missing. Dictation paste may fail until access is granted.",
        "Microphone permission status is unknown. Dictation start may fail until microphone access is confirmed."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::permission_status_text(c.microphone));
    app.permissions.set_microphone(c.microphone);
    app.permissions.set_input_events(c.input_events);
    EXPECT_EQ(warnings(), c.warnings);
  }
  save_setting("dictationPushToTalkEnabled", "false");
  // Cleared because a hotkey still held while push-to-talk is off brings a warning of its own.
  current_ptt_hotkey().set(std::nullopt);
  EXPECT_EQ(warnings(), Lines{}) << "microphone unknown and no input events, but push-to-talk is off";
}

}  // namespace
}  // namespace orlix::keyboard
