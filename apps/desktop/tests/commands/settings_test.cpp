/*
 * Runs the settings commands through a TestApp's dispatcher and compares each reply as exact text,
 * "ok:" followed by JSON or "err:" followed by a message. The table cases seed rows through the
 * repository, run one command, then read everything back with get_settings, so a right reply with
 * wrong stored data still fails. The microphone tests follow the same update command further, to
 * the audio input the app prefers and the number of audio services it has requested.
 */
#include <gtest/gtest.h>

#include "orlix/db/repository/settings.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;

struct SettingsCase {
  std::string_view name;
  std::string_view stored;  // settings present before the call, as a JSON object of texts
  std::string_view command;
  std::string_view args;
  std::string_view expect;
  std::string_view after;   // get_settings afterwards
};

// Replies are compared as text, so key order counts: theme is seeded before microphone, yet the
// reply lists microphone first. In the number case the valid language pair comes before the bad
// volume, and still nothing is stored, because a bad value refuses the whole update.
const SettingsCase kSettingsCases[] = {
    {"fresh_database_has_no_settings", "{}", "get_settings", "{}", "ok:{}", "ok:{}"},
    {"stored_rows_come_back_as_texts", R"({"theme":"dark","microphone":"USB"})", "get_settings", "{}",
     R"(ok:{"microphone":"USB","theme":"dark"})", R"(ok:{"microphone":"USB","theme":"dark"})"},
    {"update_stores_every_pair", R"({"theme":"dark"})", "update_settings",
     R"({"settings":{"language":"fr","theme":"light"}})", "ok:null", R"(ok:{"language":"fr","theme":"light"})"},
    {"empty_update_stores_nothing", R"({"theme":"dark"})", "update_settings", R"({"settings":{}})", "ok:null",
     R"(ok:{"theme":"dark"})"},
    {"any_key_is_accepted", "{}", "update_settings", R"({"settings":{"Not A Known Key":""}})", "ok:null",
     R"(ok:{"Not A Known Key":""})"},
    {"number_value_is_refused_and_nothing_stored", "{}", "update_settings",
     R"({"settings":{"language":"fr","volume":3}})",
     "err:invalid args `settings` for command `update_settings`: invalid type: integer `3`, expected a string",
     "ok:{}"},
    {"boolean_value_is_refused", "{}", "update_settings", R"({"settings":{"offlineOnly":true}})",
     "err:invalid args `settings` for command `update_settings`: invalid type: boolean `true`, expected a string",
     "ok:{}"},
    {"settings_must_be_an_object", "{}", "update_settings", R"({"settings":"language=fr"})",
     "err:invalid args `settings` for command `update_settings`: invalid type: string \"language=fr\", expected a "
     "map",
     "ok:{}"},
    {"settings_key_is_required", "{}", "update_settings", R"({})",
     "err:invalid args `settings` for command `update_settings`: command update_settings missing required key "
     "settings",
     "ok:{}"},
};

class SettingsCommandTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsCommandTest, RepliesAndStoresAsExpected) {
  const auto& c = GetParam();
  TestApp app;
  {
    // Seeding bypasses update_settings, so a fault in that command cannot hide in the starting
    // state. The block ends the connection's lifetime before the commands under test run.
    auto conn = app.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    const auto stored = json::parse_value(c.stored);
    ASSERT_TRUE(stored);
    for (const auto& [key, value] : stored->items()) {
      ASSERT_TRUE(db::SettingsRepository().set(**conn, key, value.get<std::string>()));
    }
  }
  EXPECT_EQ(app.call(c.command, c.args), c.expect);
  EXPECT_EQ(app.call("get_settings", "{}"), c.after);
}

// gtest builds test names from these, so each case name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsCommandTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsMicrophone, EveryUpdateReappliesTheStoredMicrophone) {
  TestApp app;
  // Start-up had no saved input: the default device.
  ASSERT_EQ(app.audio.requested().size(), 1u);
  EXPECT_EQ(app.audio.requested()[0].preferred_device, std::nullopt);

  // The steps share one app and build on each other, so their order matters. "  USB Mic " is
  // trimmed and raises the count from 1 to 2; the theme update finds the same device and stays at
  // 2; "DEFAULT" clears the preference and makes it 3; the empty update leaves 3.
  const struct {
    const char* name;
    const char* args;
    std::optional<std::string> device;  // the input in use afterwards
    std::size_t services_created;       // in all, start-up's included
  } steps[] = {
      {"choose_a_device", R"({"settings":{"microphone":"  USB Mic "}})", "USB Mic", 2},
      {"other_keys_keep_the_stored_device", R"({"settings":{"theme":"dark"}})", "USB Mic", 2},
      {"default_in_any_case_is_the_system_default", R"({"settings":{"microphone":"DEFAULT"}})", std::nullopt, 3},
      {"empty_update_reapplies_without_change", R"({"settings":{}})", std::nullopt, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(app.call("update_settings", step.args), "ok:null");
    EXPECT_EQ(app.handle.state->audio_input().preferred(), step.device);
    EXPECT_EQ(app.audio.requested().size(), step.services_created);
  }
}

TEST(SettingsMicrophone, ChangeWhileCapturingIsDeferredButStored) {
  TestApp app;
  app.audio.last()->set_capturing(true);
  EXPECT_EQ(app.call("update_settings", R"({"settings":{"microphone":"USB Mic"}})"), "ok:null");
  // The reply is ok and the row is saved, but the input in use must not change under a running
  // capture.
  EXPECT_EQ(app.handle.state->audio_input().preferred(), std::nullopt);
  EXPECT_EQ(app.call("get_settings", "{}"), R"(ok:{"microphone":"USB Mic"})");

  // Once the capture is over, the next update applies the stored device.
  app.audio.last()->set_capturing(false);
  // An empty update is enough, because the device is taken from the stored settings and not from
  // the arguments.
  EXPECT_EQ(app.call("update_settings", R"({"settings":{}})"), "ok:null");
  EXPECT_EQ(app.handle.state->audio_input().preferred(), "USB Mic");
}

}  // namespace
}  // namespace orlix::commands
