// The user's hotkeys grabbed for real: `orlix-cli session` on a private Xvfb (x_testing), keys pressed through
// XTest by a second client, the events read back from the session's output.
#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orlix/core/testing/temp_dir.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"
#include "support/line_process.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// One session under the private display, its answers and events read line by line.
class HotkeySession {
 public:
  HotkeySession(const std::filesystem::path& home, const std::string& display)
      : environment_({{"HOME", home.string()},
                      {"DISPLAY", display},
                      {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                      {"XDG_RUNTIME_DIR", std::nullopt}}),
        process_(ORLIX_CLI_PATH, {"session"}, environment_.envp()) {}

  // Sends the call and returns its answer ("ok:<json>" or "err:<text>"); events met on the way are kept.
  std::string call(const std::string& command, const std::string& args = "{}") {
    if (!process_.write_line(R"({"cmd":")" + command + R"(","args":)" + args + "}")) return "(not sent)";
    for (;;) {
      auto line = read_one();
      if (!line) return "(no answer)";
      if (line->contains("ok")) return "ok:" + json::json_value_to_string((*line)["ok"]);
      if (line->contains("err")) return "err:" + (*line)["err"].get<std::string>();
    }
  }

  // Waits until `count` events have arrived; false when the session falls silent first.
  bool wait_for_events(std::size_t count) {
    while (events_.size() < count) {
      if (!read_one()) return false;
    }
    return true;
  }

  // The events (name and payload) arrived so far, taken.
  std::vector<std::pair<std::string, json::Value>> take_events() { return std::exchange(events_, {}); }

 private:
  // The next line of output; an event is also kept. None after 20 s of silence or at the end.
  std::optional<json::Value> read_one() {
    auto line = process_.read_line(std::chrono::seconds(20));
    if (!line) return std::nullopt;
    auto value = json::parse_value(*line);
    if (!value) {
      ADD_FAILURE() << "not JSON: " << *line;
      return json::Value::object();
    }
    if (value->contains("event")) events_.emplace_back((*value)["event"].get<std::string>(), (*value)["payload"]);
    return std::move(*value);
  }

  ChildEnvironment environment_;
  LineProcess process_;
  std::vector<std::pair<std::string, json::Value>> events_;
};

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
    session_ = std::make_unique<HotkeySession>(home_.path(), server_->display());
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
  std::unique_ptr<HotkeySession> session_;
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
