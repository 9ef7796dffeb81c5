/*
 * Checks how saved shortcut settings reach the hotkey service and the tables, for recording,
 * languages and dictation push-to-talk. A setting that cannot be applied becomes a warning, and
 * the next kind is still handled. The start-up variant also logs the outcome and keeps the
 * warnings, which the health report then repeats. The fixture first registers the default
 * recording shortcut, so tests can see whether a sync keeps or replaces it.
 */
#include "keyboard/shortcut_settings_sync.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "keyboard/hotkey_test.h"

namespace orlix::keyboard {
namespace {

using app::testing::LogCapture;
using Lines = std::vector<std::string>;

class ShortcutSettingsSync : public testing::HotkeyTest {
 protected:
  ShortcutSettingsSync() { register_startup_recording_hotkey(); }

  // The failure is recorded here because the empty list returned on an error would otherwise pass
  // for a sync without warnings.
  Lines sync() {
    auto warnings = sync_shortcut_settings(app.handle);
    if (!warnings) {
      ADD_FAILURE() << warnings.error().text();
      return {};
    }
    return *warnings;
  }
};

TEST_F(ShortcutSettingsSync, WithoutSavedSettingsTheDefaultsApply) {
  // The log's length is noted so that entries from the fixture's own registration are left out of
  // the comparison; the sync itself should add one entry, for dictation.
  const auto before = service().log().size();
  EXPECT_EQ(sync(), Lines{});
  const auto log = service().log();
  EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            Lines{"register CommandOrControl+Shift+D"})
      << "the shell's recording shortcut is kept as it is";
  EXPECT_EQ(current_hotkey().get(), "CommandOrControl+Shift+E");
  EXPECT_EQ(current_ptt_hotkey().get(), "CommandOrControl+Shift+D");
  EXPECT_TRUE(language_hotkeys().get().empty());
  EXPECT_EQ(app.call("get_current_hotkey", "{}"), R"(ok:"CommandOrControl+Shift+E")");
}

TEST_F(ShortcutSettingsSync, SavedHotkeysAreTrimmedAndApplied) {
  save_setting("recordingHotkey", "  Alt+R ");
  save_setting("languageHotkeys", R"({"fr":"Alt+1","de":"Alt+2"})");
  save_setting("dictationPushToTalkHotkey", " Alt+D\n");
  EXPECT_EQ(sync(), Lines{});
  EXPECT_EQ(current_hotkey().get(), "Alt+R");
  // Applying Alt+R must also release the shortcut the fixture registered.
  EXPECT_FALSE(service().is_registered("CommandOrControl+Shift+E"));
  EXPECT_EQ(language_hotkeys().get(), (json::TextMap{{"de", "Alt+2"}, {"fr", "Alt+1"}}));
  EXPECT_EQ(current_ptt_hotkey().get(), "Alt+D");
}

// The absent row comes first because a saved value stays for later rows. Absent means on. A text
// is trimmed and read without regard to letter case, so " TRUE " is on, while an empty text or an
// unknown word such as maybe is off.
TEST_F(ShortcutSettingsSync, PushToTalkSwitchIsReadAsAKeyboardYesNo) {
  const struct {
    std::optional<const char*> saved;
    bool registered;
  } cases[] = {{std::nullopt, true}, {"", false}, {" TRUE ", true}, {"on", true}, {"no", false}, {"maybe", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved.value_or("(absent)"));
    // Undoes the previous row's registration, so that what is found registered afterwards is the
    // work of this sync.
    current_ptt_hotkey().set(std::nullopt);
    (void)service().unregister_shortcut("CommandOrControl+Shift+D");
    if (c.saved) save_setting("dictationPushToTalkEnabled", *c.saved);
    EXPECT_EQ(sync(), Lines{});
    EXPECT_EQ(service().is_registered("CommandOrControl+Shift+D"), c.registered);
  }
}

// Blank text counts as no languages and brings no warning. A number in place of a hotkey, or a
// list in place of an object, gets the same warning as text that is not JSON.
TEST_F(ShortcutSettingsSync, UnreadableLanguageHotkeysAreAWarningAndAnEmptyMap) {
  const struct {
    const char* saved;
    bool warned;
  } cases[] = {{"   ", false}, {"not json", true}, {R"({"fr":1})", true}, {R"(["Alt+1"])", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    language_hotkeys().set({});
    save_setting("languageHotkeys", c.saved);
    const auto warnings = sync();
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_TRUE(warnings[0].starts_with("Language hotkeys are invalid JSON: ")) << warnings[0];
    }
    EXPECT_TRUE(language_hotkeys().get().empty());
    EXPECT_EQ(current_ptt_hotkey().get(), "CommandOrControl+Shift+D") << "the next kind is still applied";
  }
}

TEST_F(ShortcutSettingsSync, RefusedHotkeysBecomeWarningsAndTheHealthReportKeepsThem) {
  save_setting("recordingHotkey", "Shift+E+Command");
  save_setting("languageHotkeys", R"({"fr":"Alt+1"})");
  // Languages are applied before dictation, so Alt+1 already belongs to fr when push-to-talk asks
  // for it.
  save_setting("dictationPushToTalkHotkey", "Alt+1");
  app.permissions.set_input_events(true);
  app.permissions.set_microphone(platform::PermissionStatus::Granted);
  const Lines expected{
      "Recording hotkey 'Shift+E+Command' was not applied: Invalid hotkey format 'Shift+E+Command': Invalid "
      "accelerator \"Shift+E+Command\": modifier after the key",
      "Dictation push-to-talk hotkey 'Alt+1' was not applied: Hotkey 'Alt+1' conflicts with Language (fr) hotkey"};
  LogCapture logs;
  sync_shortcut_settings_at_startup(app.handle);
  EXPECT_EQ(logs.count_containing("Shortcut settings synced with 2 warning(s): "), 1u);
  EXPECT_TRUE(service().is_registered("CommandOrControl+Shift+E")) << "the shell's shortcut stays";
  EXPECT_TRUE(service().is_registered("Alt+1"));
  EXPECT_EQ(current_ptt_hotkey().get(), std::nullopt);

  Lines health_warnings = expected;
  health_warnings.push_back("Dictation push-to-talk is enabled but not registered.");
  // Cuts off the leading "ok:" so that the rest parses as JSON.
  auto health = json::parse_value(app.call("get_shortcut_health", "{}").substr(3));
  ASSERT_TRUE(health);
  EXPECT_EQ((*health)["warnings"], json::Value(health_warnings));
  EXPECT_EQ((*health)["healthy"], false);

  // Fixing the hotkeys now does not clear what the start-up met.
  save_setting("dictationPushToTalkHotkey", "Alt+D");
  // Push-to-talk is registered now, so the warning worked out at report time is gone. The two kept
  // from the start-up remain and hold healthy at false.
  ASSERT_EQ(app.call("update_push_to_talk_hotkey", R"({"newHotkey":"Alt+D","enabled":true})"), "ok:null");
  health = json::parse_value(app.call("get_shortcut_health", "{}").substr(3));
  ASSERT_TRUE(health);
  EXPECT_EQ((*health)["warnings"], json::Value(expected));
  EXPECT_EQ((*health)["healthy"], false);
}

TEST_F(ShortcutSettingsSync, AQuietSyncLogsThatItApplied) {
  LogCapture logs;
  sync_shortcut_settings_at_startup(app.handle);
  EXPECT_EQ(logs.count_containing("Shortcut settings synced from persisted configuration"), 1u);
  // With nothing refused, the start-up leaves no warnings for the health report to repeat.
  EXPECT_TRUE(shortcut_startup_warnings().get().empty());
}

}  // namespace
}  // namespace orlix::keyboard
