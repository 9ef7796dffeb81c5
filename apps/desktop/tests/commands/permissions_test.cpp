/*
 * Drives the permission commands through the app's dispatcher, with fakes standing in for the
 * permission service and the settings launcher. Each test sets the fakes, sends a command with
 * JSON arguments and compares the whole reply, which starts with "ok:" on success and "err:" on
 * failure. The fakes also record side effects, so the tests pin how often the user was prompted
 * and which settings panes opened, besides the reply text.
 */
#include <gtest/gtest.h>

#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;
using platform::PermissionStatus;
using platform::SettingsPane;

TEST(PermissionCommands, PreflightReportsMicrophoneAndInputEvents) {
  const struct {
    const char* name;
    PermissionStatus microphone;
    bool input_events;
    const char* expect;
  } cases[] = {
      {"never_asked", PermissionStatus::NotDetermined, true,
       R"(ok:{"microphone":"notdetermined","accessibility":"granted","allGranted":false})"},
      {"granted_without_input_events", PermissionStatus::Granted, false,
       R"(ok:{"microphone":"granted","accessibility":"denied","allGranted":false})"},
      {"all_granted", PermissionStatus::Granted, true,
       R"(ok:{"microphone":"granted","accessibility":"granted","allGranted":true})"},
      {"denied", PermissionStatus::Denied, true,
       R"(ok:{"microphone":"denied","accessibility":"granted","allGranted":false})"},
      {"unknown", PermissionStatus::Unknown, false,
       R"(ok:{"microphone":"unknown","accessibility":"denied","allGranted":false})"},
  };
  // One app serves all the rows: each row overwrites both fake values, and the prompt count builds
  // up over the loop, so the single check after it covers all five calls.
  TestApp app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.permissions.set_microphone(c.microphone);
    app.permissions.set_input_events(c.input_events);
    EXPECT_EQ(app.call("check_permissions_preflight", "{}"), c.expect);
  }
  EXPECT_EQ(app.permissions.prompts(), 0) << "the preflight never asks";
}

// The first two rows pair a settled status with the opposite answer, so a reply taken from a
// prompt would show: denied earlier with answer true must still give false, with 0 prompts.
TEST(PermissionCommands, MicrophoneRequestAsksOnlyWhenUndecided) {
  const struct {
    const char* name;
    PermissionStatus before;
    bool answer;
    const char* expect;
    int prompts;
  } cases[] = {
      {"denied_earlier_is_false_at_once", PermissionStatus::Denied, true, "ok:false", 0},
      {"granted_earlier_is_true_at_once", PermissionStatus::Granted, false, "ok:true", 0},
      {"undecided_user_grants", PermissionStatus::NotDetermined, true, "ok:true", 1},
      {"undecided_user_refuses", PermissionStatus::NotDetermined, false, "ok:false", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app per row starts the prompt count at 0, so the expected 0 or 1 belongs to this
    // row's call alone.
    TestApp app;
    app.permissions.set_microphone(c.before);
    app.permissions.set_prompt_answer(c.answer);
    EXPECT_EQ(app.call("request_microphone_permission", "{}"), c.expect);
    EXPECT_EQ(app.permissions.prompts(), c.prompts);
  }
}

// Matching is case-sensitive, and an unknown section is echoed back as sent, trailing space
// included.
TEST(PermissionCommands, OpenSystemSettingsKnowsThreeSectionsExactly) {
  const struct {
    const char* name;
    const char* args;
    bool no_program;
    const char* expect;
    std::vector<SettingsPane> opened;
  } cases[] = {
      {"microphone", R"({"section":"microphone"})", false, "ok:null", {SettingsPane::Microphone}},
      {"accessibility", R"({"section":"accessibility"})", false, "ok:null", {SettingsPane::Accessibility}},
      {"screen_recording", R"({"section":"screen_recording"})", false, "ok:null", {SettingsPane::ScreenRecording}},
      {"capitalised_is_unknown", R"({"section":"Microphone"})", false, "err:Unknown settings section: Microphone", {}},
      {"other_text_is_unknown", R"({"section":"camera "})", false, "err:Unknown settings section: camera ", {}},
      {"no_settings_program", R"({"section":"microphone"})", true, "err:No such file or directory (os error 2)", {}},
      {"missing_section", "{}", false,
       "err:invalid args `section` for command `open_system_settings`: command open_system_settings missing "
       "required key section",
       {}},
      {"number_section", R"({"section":1})", false,
       "err:invalid args `section` for command `open_system_settings`: invalid type: integer `1`, expected a string",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.launcher.set_no_program(c.no_program);
    EXPECT_EQ(app.call("open_system_settings", c.args), c.expect);
    // Failed calls expect an empty list, including the row where the section is valid but no
    // settings program exists.
    EXPECT_EQ(app.launcher.opened(), c.opened);
  }
}

}  // namespace
}  // namespace orlix::commands
