// The fixture of the hotkey tests: the command test application (fakes of every platform service) with the
// process-wide hotkey tables emptied before and after each test, and helpers to fill them as an earlier
// registration would have.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/clear_hotkey_tables.h"
#include "keyboard/hotkey_tables.h"
#include "orlix/db/repository/settings.h"
#include "support/test_app.h"

namespace orlix::keyboard::testing {

// A reply of the command tables: one written as "…:" or "…: " names a prefix, so that texts of the argument
// reader need not be spelled out; any other is matched whole.
inline void expect_reply(const std::string& reply, const std::string& expected) {
  if (expected.ends_with(":") || expected.ends_with(": ")) {
    EXPECT_TRUE(reply.starts_with(expected)) << reply;
  } else {
    EXPECT_EQ(reply, expected);
  }
}

class HotkeyTest : public ::testing::Test {
 protected:
  HotkeyTest() { clear_hotkey_tables(); }
  ~HotkeyTest() override { clear_hotkey_tables(); }

  platform::testing::FakeGlobalShortcutService& service() { return app.fakes.global_shortcuts; }
  const platform::Platform& platform() { return app.handle.platform; }

  // The shell's start-up registration of its fixed recording shortcut.
  void register_startup_recording_hotkey() {
    ASSERT_TRUE(service().register_shortcut("CommandOrControl+Shift+E", [](platform::ShortcutState) {}));
    current_hotkey().set("CommandOrControl+Shift+E");
  }

  void save_setting(std::string_view key, std::string_view value) {
    auto conn = app.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::SettingsRepository().set(**conn, key, value));
  }

  // Events emitted since the last call, by name.
  std::vector<std::string> take_event_names() {
    std::vector<std::string> names;
    const auto all = app.events.events();
    for (std::size_t i = seen_events_; i < all.size(); ++i) names.push_back(all[i].name);
    seen_events_ = all.size();
    return names;
  }

  orlix::testing::TestApp app;

 private:
  std::size_t seen_events_ = 0;
};

}  // namespace orlix::keyboard::testing
