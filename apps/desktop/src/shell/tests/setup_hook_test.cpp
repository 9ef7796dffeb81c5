#include "shell/setup_hook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/fake_audio_service.h"
#include "app/testing/log_capture.h"
#include "platform/testing/fake_permissions.h"
#include "platform/testing/fake_settings_launcher.h"
#include "platform/testing/fake_system_audio.h"
#include "platform/testing/fake_window_shell.h"
#include "platform/testing/recording_event_sink.h"
#include "test_support.h"

namespace orlix::shell {
namespace {

using log::Level;
using orlix::testing::ScopedEnv;
using orlix::testing::TempDir;

// Records which desktop steps ran and fails the ones a test asks to fail.
class FakeSurfaces : public StartupSurfaces {
 public:
  void register_global_shortcuts(app::AppHandle&) override { calls.push_back("shortcuts"); }
  Result<std::vector<std::string>> sync_shortcut_settings(app::AppHandle&) override {
    calls.push_back("shortcut-settings");
    if (shortcut_settings_error) return error::Error::configuration(*shortcut_settings_error);
    return shortcut_warnings;
  }
  Status sync_preferred_audio_input(app::AppHandle&) override {
    calls.push_back("audio-input");
    if (audio_input_error) return error::Error::audio(*audio_input_error);
    return ok();
  }
  Status build_tray(app::AppHandle&) override {
    calls.push_back("tray");
    if (tray_error) return error::Error::external_service(*tray_error);
    return ok();
  }

  std::vector<std::string> calls;
  std::optional<std::string> shortcut_settings_error, audio_input_error, tray_error;
  std::vector<std::string> shortcut_warnings;
};

// One start-up in a temporary home, with the fake platform; the storage steps see the folders of `home`.
class SetupHookTest : public ::testing::Test {
 protected:
  SetupHookTest()
      : home_env_("HOME", home_.path().string()),
        data_env_("XDG_DATA_HOME", (home_.path() / "data").string()),
        tray_env_("ORLIX_DISABLE_TRAY", std::nullopt) {}

  std::filesystem::path app_data() const { return home_.path() / "data" / "com.orlix.desktop"; }

  Result<std::unique_ptr<app::AppHandle>> run_setup() {
    app::StartupOptions options;
    options.audio_factory = &audio_factory_;
    auto handle = setup_app(runtime_, platform::Platform{events_, window_shell_, permissions_, launcher_, audio_},
                            surfaces_, options);
    runtime_.shutdown();  // the spawned prewarms have finished or been dropped before the lines are read
    return handle;
  }
  // The lines at `level` or above, in order.
  std::vector<std::string> lines_at_least(Level level) const {
    std::vector<std::string> out;
    for (const auto& line : log_.lines()) {
      if (line.level != Level::Off && line.level <= level) out.push_back(line.message);
    }
    return out;
  }

  TempDir home_;
  app::testing::FakeAudioServiceFactory audio_factory_;
  ScopedEnv home_env_, data_env_, tray_env_;
  app::testing::LogCapture log_;
  app::Runtime runtime_;
  platform::testing::RecordingEventSink events_;
  platform::testing::FakeWindowShell window_shell_;
  platform::testing::FakePermissions permissions_;
  platform::testing::FakeSettingsLauncher launcher_;
  platform::testing::FakeSystemAudio audio_;
  FakeSurfaces surfaces_;
};

TEST_F(SetupHookTest, CleanStartRunsEveryStepWithoutWarnings) {
  auto handle = run_setup();
  ASSERT_TRUE(handle) << handle.error().to_string();
  EXPECT_TRUE(std::filesystem::exists(app_data() / "orlix.db"));
  EXPECT_TRUE(std::filesystem::is_directory(app_data() / "orlix" / "audio"));
  EXPECT_EQ(surfaces_.calls, (std::vector<std::string>{"shortcuts", "shortcut-settings", "audio-input", "tray"}));
  EXPECT_EQ(lines_at_least(Level::Warn), std::vector<std::string>{});
  const auto info = lines_at_least(Level::Info);
  EXPECT_NE(std::find(info.begin(), info.end(), "Database initialized successfully"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "Shortcut settings synced from persisted configuration"), info.end());
}

TEST_F(SetupHookTest, FatalStepsStopWithTheirText) {
  const auto no_home = [] { return Result<paths::StorageLayout>(error::Error::configuration("Could not determine home directory")); };
  const auto no_app_data = [] { return Result<paths::AppDataLayout>(error::Error::configuration("Could not determine home directory")); };
  const struct {
    const char* name;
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
         std::filesystem::create_directories(dir.parent_path());
         std::ofstream(dir) << "a file where the folder belongs";
       },
       "Failed to create app data directory: ", ""},
      {"recordings_folder_not_created",
       [](const std::filesystem::path& dir, auto&) {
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
    app::testing::LogCapture log;
    app::Runtime runtime;
    FakeSurfaces surfaces;
    app::StartupOptions options;
    c.arrange(home.path() / "data" / "com.orlix.desktop", options);

    auto handle = setup_app(runtime, platform::Platform{events_, window_shell_, permissions_, launcher_, audio_},
                            surfaces, options);
    ASSERT_FALSE(handle);
    const std::string text = setup_failure_text(handle.error());
    EXPECT_EQ(text.rfind(c.returned_text_start, 0), 0u) << text;
    std::vector<std::string> errors;
    for (const auto& line : log.lines()) {
      if (line.level == Level::Error) errors.push_back(line.message);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(c.error_line_start, 0), 0u) << errors[0];
    // The returned text is the one the ERROR line carries.
    EXPECT_NE(errors[0].find(text), std::string::npos) << errors[0] << " / " << text;
    EXPECT_TRUE(surfaces.calls.empty()) << "no desktop step runs after a fatal one";
  }
}

TEST_F(SetupHookTest, NonFatalFailuresWarnAndStartUpGoesOn) {
  surfaces_.shortcut_settings_error = "config unreadable";
  surfaces_.audio_input_error = "device gone";
  surfaces_.tray_error = "no status notifier host";
  auto handle = run_setup();
  ASSERT_TRUE(handle) << handle.error().to_string();
  EXPECT_EQ(lines_at_least(Level::Warn), (std::vector<std::string>{
                                             "Failed to sync shortcut settings: config unreadable",
                                             "Failed to sync preferred audio input from settings: device gone",
                                             "Failed to set up tray icon: no status notifier host",
                                         }));
  EXPECT_EQ(surfaces_.calls, (std::vector<std::string>{"shortcuts", "shortcut-settings", "audio-input", "tray"}));
}

TEST_F(SetupHookTest, ShortcutWarningsAreCountedAndListed) {
  surfaces_.shortcut_warnings = {"Invalid shortcut \"Ctrl+\"", "Duplicate"};
  ASSERT_TRUE(run_setup());
  EXPECT_EQ(lines_at_least(Level::Warn),
            std::vector<std::string>{
                R"(Shortcut settings synced with 2 warning(s): ["Invalid shortcut \"Ctrl+\"", "Duplicate"])"});
}

TEST_F(SetupHookTest, TraySwitchedOffByTheEnvironment) {
  const struct {
    std::optional<std::string> value;
    bool disabled;
  } cases[] = {{" Yes ", true}, {"ON", true}, {"0", false}, {"false", false}, {"", false}, {"enable", false},
               {std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", (home.path() / "data").string());
    ScopedEnv tray("ORLIX_DISABLE_TRAY", c.value);
    app::testing::LogCapture log;
    app::Runtime runtime;
    FakeSurfaces surfaces;
    ASSERT_TRUE(setup_app(runtime, platform::Platform{events_, window_shell_, permissions_, launcher_, audio_},
                          surfaces, {}));
    const bool tray_built = std::find(surfaces.calls.begin(), surfaces.calls.end(), "tray") != surfaces.calls.end();
    EXPECT_EQ(tray_built, !c.disabled);
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "System tray disabled by ORLIX_DISABLE_TRAY"),
              c.disabled ? 1 : 0);
  }
}

}  // namespace
}  // namespace orlix::shell
