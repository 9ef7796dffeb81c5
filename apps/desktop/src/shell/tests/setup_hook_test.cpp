/*
 * Runs setup_app from beginning to end against fake platform services, with real storage in a
 * temporary home. run_setup builds a new core, starts it and shuts it down, so a test can call it
 * twice: the first start creates the database, the test writes a setting, and the second start
 * must pick it up. Results are read from the captured log, the fakes and the core, which stays in
 * place after shutdown. Tests that need their own environment or start-up options build a separate
 * core for each case.
 */
#include "shell/setup_hook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/fake_audio_service.h"
#include "app/testing/log_capture.h"
#include "keyboard/clear_hotkey_tables.h"
#include "keyboard/hotkey_tables.h"
#include "orlix/db/repository/settings.h"
#include "platform/testing/fake_services.h"
#include "test_support.h"

namespace orlix::shell {
namespace {

using log::Level;
using orlix::testing::ScopedEnv;
using orlix::testing::TempDir;

// Records which desktop steps ran and fails the ones a test asks to fail.
class FakeSurfaces : public StartupSurfaces {
 public:
  // Both steps append to the same list, so calls also shows their order: shortcuts come before the
  // tray.
  void register_global_shortcuts(app::AppHandle&) override { calls.push_back("shortcuts"); }
  Status build_tray(app::AppHandle&) override {
    calls.push_back("tray");
    // The attempt is recorded before the failure is returned, so a failed tray still appears in
    // calls.
    if (tray_error) return error::Error::external_service(*tray_error);
    return ok();
  }

  std::vector<std::string> calls;
  // While this is empty the tray succeeds; a text in it becomes the message of the error returned.
  std::optional<std::string> tray_error;
};

// One start-up in a temporary home, with the fake platform; the storage steps see the folders of `home`.
class SetupHookTest : public ::testing::Test {
 protected:
  // HOME and the data folder both point below the temporary home, so start-up does not touch the
  // files of whoever runs the tests. The tray variable is unset for the same reason: a value in
  // the outer environment could switch the tray off and change the expected calls.
  SetupHookTest()
      : home_env_("HOME", home_.path().string()),
        data_env_("XDG_DATA_HOME", (home_.path() / "data").string()),
        tray_env_("ORLIX_DISABLE_TRAY", std::nullopt) {
    // The hotkey tables are the process's; each start-up here begins with none registered.
    keyboard::testing::clear_hotkey_tables();
  }
  ~SetupHookTest() override { keyboard::testing::clear_hotkey_tables(); }

  // Where start-up is expected to put its data under the XDG_DATA_HOME set above. The clean start
  // test confirms it by finding the database here.
  std::filesystem::path app_data() const { return home_.path() / "data" / "com.orlix.desktop"; }

  // Starts a new core in the same home; the spawned prewarms have finished or been dropped before it returns.
  Status run_setup() {
    core_ = std::make_unique<app::Core>();
    auto audio = std::make_unique<app::testing::FakeAudioServiceFactory>();
    // The raw pointer is taken before the move, because std::move leaves the local unique_ptr
    // empty. Each call replaces it, so it refers to the factory of the latest run_setup.
    audio_factory_ = audio.get();
    auto started = setup_app(*core_, fakes_.platform(), surfaces_, std::move(audio));
    // Shutdown comes before the return so that background work has ended when a test reads the log
    // or the fakes. The core object itself is kept, and tests still acquire database connections
    // from it.
    core_->shutdown();
    return started;
  }
  // The lines at `level` or above, in order.
  std::vector<std::string> lines_at_least(Level level) const {
    std::vector<std::string> out;
    for (const auto& line : log_.lines()) {
      // More severe levels compare lower, so asking for Warn yields errors too. Off is not a
      // severity and is left out explicitly.
      if (line.level != Level::Off && line.level <= level) out.push_back(line.message);
    }
    return out;
  }

  // The WARN lines and worse, without those every fresh install gives: the two of a home without a speech
  // model (local transcription is unavailable until one is downloaded) and the one of the direct AI processor,
  // which no start-up ever configures.
  std::vector<std::string> warnings_beyond_a_fresh_install() const {
    std::vector<std::string> out;
    // The returned vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (auto& line : lines_at_least(Level::Warn)) {
      if (!line.starts_with("Transcription service unavailable: ") &&
          !line.starts_with("Desktop transcription service unavailable") &&
          !line.starts_with("Direct AI processor unavailable (GEMINI_API_KEY not set).")) {
        out.push_back(std::move(line));
      }
    }
    return out;
  }

  // Members are destroyed in reverse order, so core_ goes before the surfaces and platform fakes
  // it was started with, and the folder goes last. home_ must also come before the environment
  // members, whose values are built from its path.
  TempDir home_;
  ScopedEnv home_env_, data_env_, tray_env_;
  app::testing::LogCapture log_;
  platform::testing::FakeServices fakes_;
  FakeSurfaces surfaces_;
  std::unique_ptr<app::Core> core_;
  app::testing::FakeAudioServiceFactory* audio_factory_ = nullptr;  // owned by core_
};

TEST_F(SetupHookTest, CleanStartRunsEveryStepWithoutWarnings) {
  auto started = run_setup();
  ASSERT_TRUE(started) << started.error().to_string();
  EXPECT_TRUE(std::filesystem::exists(app_data() / "orlix.db"));
  EXPECT_TRUE(std::filesystem::is_directory(app_data() / "orlix" / "audio"));
  EXPECT_EQ(surfaces_.calls, (std::vector<std::string>{"shortcuts", "tray"}));
  // The whole list is compared, so a new warning on a clean start fails this test until it is
  // dealt with or added to the filter.
  EXPECT_EQ(warnings_beyond_a_fresh_install(), std::vector<std::string>{});
  const auto info = lines_at_least(Level::Info);
  EXPECT_NE(std::find(info.begin(), info.end(), "Database initialized successfully"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "Shortcut settings synced from persisted configuration"), info.end());
}

TEST_F(SetupHookTest, TheSavedHotkeysAreAppliedAfterTheFixedShortcuts) {
  ASSERT_TRUE(run_setup());
  // Nothing is saved yet on the first start, so the default hotkey is the one registered.
  EXPECT_TRUE(fakes_.global_shortcuts.is_registered("CommandOrControl+Shift+D")) << "the default push-to-talk";
  {
    // The inner block drops the connection before the next run_setup replaces the core it came
    // from.
    auto conn = core_->app()->state->db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::SettingsRepository().set(**conn, "dictationPushToTalkHotkey", "Alt+D"));
  }
  ASSERT_TRUE(run_setup());
  EXPECT_EQ(keyboard::current_ptt_hotkey().get(), "Alt+D");
  EXPECT_TRUE(fakes_.global_shortcuts.is_registered("Alt+D"));
  // The fake shortcut registry is shared by both starts, so the default must have been removed
  // from it, not just joined by Alt+D.
  EXPECT_FALSE(fakes_.global_shortcuts.is_registered("CommandOrControl+Shift+D"));
}

TEST_F(SetupHookTest, TheSavedMicrophoneIsAppliedAtStart) {
  ASSERT_TRUE(run_setup());
  ASSERT_EQ(audio_factory_->requested().size(), 1u) << "the system default input";
  {
    auto conn = core_->app()->state->db()->acquire();
    ASSERT_TRUE(conn);
    // The name is saved with a blank on either side; the expectations below have it trimmed to
    // "USB Mic".
    ASSERT_TRUE(db::SettingsRepository().set(**conn, "microphone", " USB Mic "));
  }
  ASSERT_TRUE(run_setup());
  // Each run_setup makes a new factory, so both requests belong to the second start; the one
  // counted after the first start is not among them.
  ASSERT_EQ(audio_factory_->requested().size(), 2u) << "the default first, then the saved input";
  EXPECT_EQ(audio_factory_->requested()[1].preferred_device, "USB Mic");
  EXPECT_EQ(core_->app()->state->audio_input().preferred(), "USB Mic");
  const auto info = lines_at_least(Level::Info);
  EXPECT_NE(std::find(info.begin(), info.end(), "Audio input configured: USB Mic"), info.end());
}

TEST_F(SetupHookTest, TheNotificationSchedulerTicksAtStart) {
  ASSERT_TRUE(run_setup());
  {
    auto conn = core_->app()->state->db()->acquire();
    ASSERT_TRUE(conn);
    // With the weekly review off and no start for the quiet hours, the outcome does not depend on
    // the day or hour the test runs. The pending reminder is then the one thing left to show.
    ASSERT_TRUE((*conn)->execute_script(
        "INSERT INTO settings (key, value, updated_at) VALUES ('notification_settings',"
        " '{\"weeklyReview\":false,\"quietHoursStart\":null}', '2025-01-01T00:00:00+00:00');"
        "INSERT INTO notifications (user_id, owner_key, type, title, priority, channel, created_at) VALUES"
        " (1, 'local:default', 'task_reminder', 'Call Ada', 'normal', 'push', '2025-01-01T00:00:00+00:00');"));
  }
  // The first start's own tick may already have shown what the default settings call for (a weekly review, on
  // its day); only the second start's notifications are this test's.
  const std::size_t shown_before = fakes_.notifier.shown().size();
  // The callback fulfils the promise from whichever thread shows the notification. A promise can
  // be set only once, so a second notification during this start would throw inside the callback.
  std::promise<void> shown;
  fakes_.notifier.on_show([&shown] { shown.set_value(); });
  // run_setup is not used here because it shuts the core down at once, which could drop the tick
  // before it shows anything. The test has to wait between start and shutdown. audio_factory_ is
  // not updated on this path, so it must not be read afterwards.
  core_ = std::make_unique<app::Core>();
  ASSERT_TRUE(setup_app(*core_, fakes_.platform(), surfaces_, std::make_unique<app::testing::FakeAudioServiceFactory>()));
  // The start-up tick runs on its own; the limit only keeps a broken build from hanging.
  EXPECT_EQ(shown.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  core_->shutdown();
  // The callback refers to the local promise, so it is removed before that promise goes out of
  // scope, and after shutdown, when no tick is left to call it.
  fakes_.notifier.on_show(nullptr);
  const auto all_shown = fakes_.notifier.shown();
  // Skips what earlier starts showed: with one notification before, the comparison begins at index
  // 1.
  EXPECT_EQ(std::vector(all_shown.begin() + static_cast<std::ptrdiff_t>(shown_before), all_shown.end()),
            (std::vector<platform::testing::ShownNotification>{{"Call Ada", std::nullopt}}));
}

TEST_F(SetupHookTest, FatalStepsStopWithTheirText) {
  // These two stand in for the resolvers in StartupOptions and fail in a way that does not depend
  // on the machine.
  const auto no_home = [] { return Result<paths::StorageLayout>(error::Error::configuration("Could not determine home directory")); };
  const auto no_app_data = [] { return Result<paths::AppDataLayout>(error::Error::configuration("Could not determine home directory")); };
  const struct {
    const char* name;
    // Prepares one failure before start-up. Two rows swap a resolver; the others put something of
    // the wrong kind in the way, such as a folder named orlix.db where the database file has to be
    // opened.
    std::function<void(const std::filesystem::path& app_data, app::StartupOptions&)> arrange;
    std::string error_line_start;
    std::string returned_text_start;
  } cases[] = {
      {"storage_layout", [&](auto&, auto& o) { o.resolve_layout = no_home; },
       "Failed to resolve storage layout: Could not determine home directory", "Could not determine home directory"},
      {"app_data_folder_unknown", [&](auto&, auto& o) { o.resolve_app_data = no_app_data; },
       "Failed to resolve app data directory: Could not determine home directory", "Could not determine home directory"},
      {"app_data_folder_not_created",
       [](const std::filesystem::path& dir, auto&) {
         // An output stream does not create missing folders, so the parent is made first. The file
         // then occupies the very path at which start-up wants its data folder.
         std::filesystem::create_directories(dir.parent_path());
         std::ofstream(dir) << "a file where the folder belongs";
       },
       "Failed to create app data directory: ", ""},
      {"recordings_folder_not_created",
       [](const std::filesystem::path& dir, auto&) {
         // Here the data folder itself is fine, and the file named orlix blocks the orlix/audio
         // folder below it.
         std::filesystem::create_directories(dir);
         std::ofstream(dir / "orlix") << "a file where the folder belongs";
       },
       "Failed to create recordings directory: ", ""},
      {"database",
       [](const std::filesystem::path& dir, auto&) { std::filesystem::create_directories(dir / "orlix.db"); },
       "Failed to initialize database: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", (home.path() / "data").string());
    // A capture for each case, so the count of error lines starts from zero.
    app::testing::LogCapture log;
    app::Core core;
    FakeSurfaces surfaces;
    app::StartupOptions options;
    c.arrange(home.path() / "data" / "com.orlix.desktop", options);

    auto handle = setup_app(core, fakes_.platform(), surfaces, nullptr, options);
    ASSERT_FALSE(handle);
    EXPECT_EQ(core.dispatcher(), nullptr) << "no command is served";
    const std::string text = setup_failure_text(handle.error());
    // rfind with position 0 matches at the start alone, which makes this a prefix test. The text
    // after the prefix may come from the system and is not fixed here.
    EXPECT_EQ(text.rfind(c.returned_text_start, 0), 0u) << text;
    std::vector<std::string> errors;
    for (const auto& line : log.lines()) {
      if (line.level == Level::Error) errors.push_back(line.message);
    }
    // Exactly one error line: the failure is logged once and not again by a caller further up.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(c.error_line_start, 0), 0u) << errors[0];
    // The returned text is the one the ERROR line carries.
    EXPECT_NE(errors[0].find(text), std::string::npos) << errors[0] << " / " << text;
    EXPECT_TRUE(surfaces.calls.empty()) << "no desktop step runs after a fatal one";
  }
}

TEST_F(SetupHookTest, NonFatalFailuresWarnAndStartUpGoesOn) {
  surfaces_.tray_error = "no status notifier host";
  auto started = run_setup();
  ASSERT_TRUE(started) << started.error().to_string();
  EXPECT_EQ(warnings_beyond_a_fresh_install(),
            (std::vector<std::string>{"Failed to set up tray icon: no status notifier host"}));
  // The tray was attempted and failed, yet setup_app succeeded and the dispatcher exists, in
  // contrast to the fatal steps above.
  EXPECT_EQ(surfaces_.calls, (std::vector<std::string>{"shortcuts", "tray"}));
  EXPECT_NE(core_->dispatcher(), nullptr);
}

TEST_F(SetupHookTest, TraySwitchedOffByTheEnvironment) {
  const struct {
    // Surrounding blanks and letter case are ignored, so " Yes " and "ON" switch the tray off.
    // Words outside the accepted set, such as "enable", leave it on, as does an unset variable.
    std::optional<std::string> value;
    bool disabled;
  } cases[] = {{" Yes ", true}, {"ON", true}, {"0", false}, {"false", false}, {"", false}, {"enable", false},
               {std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", (home.path() / "data").string());
    // Overrides the fixture's unset variable for this case, and must be in place before setup_app
    // runs.
    ScopedEnv tray("ORLIX_DISABLE_TRAY", c.value);
    app::testing::LogCapture log;
    app::Core core;
    FakeSurfaces surfaces;
    // No audio factory is given, and start-up still has to succeed.
    ASSERT_TRUE(setup_app(core, fakes_.platform(), surfaces, nullptr));
    const bool tray_built = std::find(surfaces.calls.begin(), surfaces.calls.end(), "tray") != surfaces.calls.end();
    EXPECT_EQ(tray_built, !c.disabled);
    const auto messages = log.messages();
    // Counting, rather than searching, also catches the line being logged twice, or logged
    // although the tray was built.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "System tray disabled by ORLIX_DISABLE_TRAY"),
              c.disabled ? 1 : 0);
  }
}

}  // namespace
}  // namespace orlix::shell
