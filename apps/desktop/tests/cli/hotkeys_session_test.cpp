// The user's hotkeys grabbed for real: `orlix-cli session` on a private Xvfb (x_testing), keys pressed through
// XTest by a second client, the events read back from the session's output.
#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "interactive_cli_session.h"
#include "orlix/core/testing/temp_dir.h"
#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"

namespace orlix::testing {
namespace {

class HotkeysSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new shell::testing::XTestServer(800, 600); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->ok()) GTEST_SKIP() << "no Xvfb or dbus-daemon on this machine";
    x_ = std::make_unique<shell::testing::XClient>(server_->display());
    session_ = std::make_unique<InteractiveCliSession>(
        home_.path(), std::map<std::string, std::optional<std::string>>{{"DISPLAY", server_->display()}});
  }

  // Presses the modifiers and the key, `repeats` more presses of the key while it is held (what auto-repeat
  // sends), then lets everything go in reverse.
  void press_chord(const std::vector<unsigned long>& modifiers, unsigned long key, int repeats = 0) {
    for (auto m : modifiers) x_->key(m, true);
    x_->key(key, true);
    for (int i = 0; i < repeats; ++i) x_->key(key, true);
    x_->key(key, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) x_->key(*it, false);
  }

  // Two round trips through the shortcut service: every key event sent before has been handled by then.
  void settle() {
    EXPECT_EQ(session_->call("update_recording_hotkey", R"({"newHotkey":"Alt+F12"})"), "ok:null");
    EXPECT_EQ(session_->call("update_recording_hotkey", R"({"newHotkey":"CommandOrControl+Shift+E"})"), "ok:null");
  }

  static shell::testing::XTestServer* server_;
  TempDir home_;
  std::unique_ptr<shell::testing::XClient> x_;
  std::unique_ptr<InteractiveCliSession> session_;
};

shell::testing::XTestServer* HotkeysSession::server_ = nullptr;

using Events = std::vector<std::pair<std::string, json::Value>>;
const json::Value kNull(nullptr);

TEST_F(HotkeysSession, HoldingPushToTalkGivesOneStartAndOneStop) {
  // The start-up sync registered the default push-to-talk hotkey; it is released and taken again.
  ASSERT_EQ(session_->call("get_current_hotkey"), R"(ok:"CommandOrControl+Shift+E")");
  ASSERT_EQ(session_->call("update_push_to_talk_hotkey", R"({"newHotkey":"","enabled":false})"), "ok:null");
  ASSERT_EQ(session_->call("update_push_to_talk_hotkey",
                           R"({"newHotkey":"CommandOrControl+Shift+D","enabled":true})"),
            "ok:null");

  press_chord({XK_Control_L, XK_Shift_L}, XK_d, /*repeats=*/4);
  ASSERT_TRUE(session_->wait_for_events(4));
  settle();
  EXPECT_EQ(session_->take_events(), (Events{{"global-shortcut-dictation-start", kNull},
                                             {"global-ptt-start", kNull},
                                             {"global-shortcut-dictation-stop", kNull},
                                             {"global-ptt-stop", kNull}}));
}

TEST_F(HotkeysSession, LanguageHotkeysFireAndTheSameKeysAreRefusedToASecondKind) {
  ASSERT_EQ(session_->call("update_language_hotkeys", R"({"hotkeys":{"fr":"Alt+1"}})"), "ok:null");
  press_chord({XK_Alt_L}, XK_1);
  ASSERT_TRUE(session_->wait_for_events(1));
  EXPECT_EQ(session_->take_events(), (Events{{"global-shortcut-language", json::Value("fr")}}));

  // Another spelling of push-to-talk's keys passes the textual check; the display refuses the second grab.
  EXPECT_EQ(session_->call("update_recording_hotkey", R"({"newHotkey":"Control+Shift+D"})"),
            "err:Failed to register hotkey 'Control+Shift+D': Control+Shift+D is already registered");
  EXPECT_EQ(session_->call("get_current_hotkey"), R"(ok:"CommandOrControl+Shift+E")");
  press_chord({XK_Control_L, XK_Shift_L}, XK_e);
  ASSERT_TRUE(session_->wait_for_events(1));
  EXPECT_EQ(session_->take_events(), (Events{{"global-shortcut-recording", kNull}}));
}

}  // namespace
}  // namespace orlix::testing
