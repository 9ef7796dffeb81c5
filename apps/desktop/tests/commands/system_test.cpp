/*
 * Runs the system commands by name through a TestApp and checks the reply text, which starts with
 * "ok:" or "err:", together with what reached the fake launcher, system audio and shell. A test
 * first sets up a fake, then calls the command, then reads the fake back. Every test builds its
 * own TestApp, and the loopback test one per case, so listing counts and the shell's log start
 * empty. The publishable key is the exception: its reply depends on the build, so either outcome
 * is accepted.
 */
#include <gtest/gtest.h>

#include "app/recording_overlay.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;

TEST(SystemCommands, SettingsLinksOpenTheirPanes) {
  TestApp app;
  EXPECT_EQ(app.call("open_microphone_settings", "{}"), "ok:null");
  EXPECT_EQ(app.call("open_screen_recording_settings", "{}"), "ok:null");
  EXPECT_EQ(app.launcher.opened(),
            (std::vector{platform::SettingsPane::Microphone, platform::SettingsPane::ScreenRecording}));
  // Set after the opened panes were compared, so the failing attempt has no part in that list. The
  // system's error text is passed on as the reply.
  app.launcher.set_no_program(true);
  EXPECT_EQ(app.call("open_microphone_settings", "{}"), "err:No such file or directory (os error 2)");
}

TEST(SystemCommands, LogLinesTakeAMessage) {
  TestApp app;
  const struct {
    const char* command;
    const char* args;
    // An empty message is accepted while a missing one is an argument error: the key has to be
    // there, its text may be blank.
    const char* expect;
  } cases[] = {
      {"log_frontend_event", R"({"message":""})", "ok:null"},
      {"log_clerk_bootstrap_error", R"({"message":"script blocked"})", "ok:null"},
      {"log_frontend_event", "{}",
       "err:invalid args `message` for command `log_frontend_event`: command log_frontend_event missing required "
       "key message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(app.call(c.command, c.args), c.expect);
  }
}

TEST(SystemCommands, LoopbackAnswersFollowTheSystem) {
  // The notes are the same in every case, so the `status` strings below stop just inside the
  // opening quote of "platformNotes" and the check appends this text and the closing characters.
  constexpr const char* kNotes =
      "System audio is captured from the audio server's monitor of the output device; no permission is needed. "
      "Open the sound settings to choose the output device.";
  const struct {
    const char* name;
    bool available;
    bool granted;
    bool listing_fails;
    const char* status;
    const char* sources;
    // Granted gives 2, one listing from each command. Without the grant the status skips its
    // listing, which leaves 1. A listing that fails still counts, so the last case is 2 again.
    int listings;  // by get_loopback_status and list_audio_sources together
  } cases[] = {
      {"granted", true, true, false,
       R"(ok:{"available":true,"requiresPermission":false,"permissionGranted":true,"sources":["System Audio","All Applications"],"platformNotes":")",
       R"(ok:["System Audio","All Applications"])", 2},
      {"not_granted_lists_nothing_in_the_status", true, false, false,
       R"(ok:{"available":true,"requiresPermission":false,"permissionGranted":false,"sources":[],"platformNotes":")",
       R"(ok:["System Audio","All Applications"])", 1},
      {"failed_listing_is_empty_but_granted", false, true, true,
       R"(ok:{"available":false,"requiresPermission":false,"permissionGranted":true,"sources":[],"platformNotes":")",
       "err:Audio error: no sound server", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    app.system_audio.set_available(c.available);
    app.system_audio.set_granted(c.granted);
    // The same failure shows up in two ways: the status hides it behind empty sources, while
    // list_audio_sources returns it as an error.
    if (c.listing_fails) app.system_audio.set_listing_error(error::Error::audio("no sound server"));
    EXPECT_EQ(app.call("get_loopback_status", "{}"), std::string(c.status) + kNotes + "\"}");
    EXPECT_EQ(app.call("list_audio_sources", "{}"), c.sources);
    EXPECT_EQ(app.call("is_loopback_available", "{}"), c.available ? "ok:true" : "ok:false");
    EXPECT_EQ(app.call("request_loopback_permission", "{}"), c.granted ? "ok:true" : "ok:false");
    // Read after all four commands, so the count also shows that asking for availability or
    // permission lists nothing.
    EXPECT_EQ(app.system_audio.listings(), c.listings);
  }
}

TEST(SystemCommands, OverlayCommands) {
  TestApp app;
  // Hiding before any show creates nothing.
  EXPECT_EQ(app.call("hide_recording_overlay", "{}"), "ok:null");
  EXPECT_EQ(app.call("set_recording_overlay_interactive", R"({"interactive":true})"), "ok:null");
  EXPECT_TRUE(app.shell.log().empty());

  // The overlay is placed from the monitor's area, so the expected position below holds for this
  // 1280 by 800 screen only. A scale of 1.0 keeps logical and physical pixels equal.
  app.shell.set_monitors({platform::Monitor{{0, 0}, {1280, 800}, 1.0}});
  EXPECT_EQ(app.call("show_recording_overlay", "{}"), "ok:null");
  auto overlay = app.shell.window(app::kOverlayWindowLabel);
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(overlay->position, (platform::PhysicalPosition{410, 552}));

  EXPECT_EQ(app.call("set_recording_overlay_interactive", R"({"interactive":false})"), "ok:null");
  // The flag is the reverse of the argument: not interactive means the window ignores the cursor.
  EXPECT_TRUE(app.shell.window(app::kOverlayWindowLabel)->ignore_cursor_events);
  EXPECT_EQ(app.call("hide_recording_overlay", "{}"), "ok:null");
  // Hiding keeps the window and only clears its visibility, so it can still be looked up here.
  EXPECT_FALSE(app.shell.window(app::kOverlayWindowLabel)->visible);

  EXPECT_EQ(app.call("set_recording_overlay_interactive", R"({"interactive":"yes"})"),
            "err:invalid args `interactive` for command `set_recording_overlay_interactive`: invalid type: string "
            "\"yes\", expected a boolean");
}

TEST(SystemCommands, OverlayThatCannotBeCreatedReportsTheShellsText) {
  TestApp app;
  app.shell.set_creation_error("a window with label `recording-overlay` could not be built");
  EXPECT_EQ(app.call("show_recording_overlay", "{}"), "err:a window with label `recording-overlay` could not be built");
  // A failed creation must leave no window registered under the label.
  EXPECT_FALSE(app.shell.window(app::kOverlayWindowLabel));
}

TEST(SystemCommands, PublishableKeyOfThisBuild) {
  TestApp app;
  const auto reply = app.call("get_clerk_publishable_key", "{}");
  // The build's key comes from its environment; without one the refusal names the variable.
  if (reply.rfind("err:", 0) == 0) {
    EXPECT_NE(reply.find("CLERK_PUBLISHABLE_KEY"), std::string::npos) << reply;
  } else {
    // rfind from position 0 can match only at the very start, so this is a prefix test, as is the
    // one for "err:" above.
    EXPECT_EQ(reply.rfind("ok:\"pk_live_", 0), 0u) << reply;
  }
}

}  // namespace
}  // namespace orlix::commands
