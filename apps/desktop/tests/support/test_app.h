// The application core for command tests: a migrated SQLite database in a temporary folder, the fakes of every
// platform service and a fake audio service factory, built through the application's composition root.
//   TestApp app;
//   EXPECT_EQ(app.call("get_settings", "{}"), "ok:{}");
// Replies read "ok:<json>" or "err:<message>".
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/app_handle.h"
#include "app/testing/fake_audio_service.h"
#include "app/testing/fake_live_transcription.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "commands/registry.h"
#include "orlix/db/database.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/json/convert.h"
#include "platform/testing/fake_services.h"
#include "root/core.h"
#include "test_support.h"

namespace orlix::testing {

// A database at `file` with every migration applied; the migrations run once per test process.
inline std::shared_ptr<db::ConnectionPool> open_migrated_database(const std::filesystem::path& file) {
  if (auto written = db::testing::write_migrated_database(file); !written) {
    ADD_FAILURE() << written.error().to_string();
    return nullptr;
  }
  auto pool = db::connect(file.string());
  if (!pool) {
    ADD_FAILURE() << pool.error().to_string();
    return nullptr;
  }
  return *pool;
}

inline std::string describe(const commands::Response& r) { return (r.ok ? "ok:" : "err:") + r.body; }

class TestApp {
 public:
  // `audio_factory` replaces the fake factory `audio` (which then stays unused); it must outlive the app.
  // `agent_toml`, when given, is the agent configuration file the state loads at start.
  explicit TestApp(contracts::AudioServiceFactory* audio_factory = nullptr,
                   std::optional<std::string> agent_toml = std::nullopt)
      : audio_factory_(audio_factory != nullptr ? audio_factory : &audio), agent_toml_(std::move(agent_toml)) {}
  // A state whose dependencies `customize` completes (a backend client, a clock, live sessions, hooks) after the
  // database, the recordings folder, the audio factory, the clocks, the agent's folder and the fake keyring are
  // set; `agent_toml` as above.
  using Customize = std::function<void(app::AppStateDeps& deps)>;
  explicit TestApp(Customize customize, std::optional<std::string> agent_toml = std::nullopt)
      : TestApp(std::move(customize), app::CoreOptions{}, std::move(agent_toml)) {}
  // The same over a core built from `core_options` (the local text models' runner).
  TestApp(Customize customize, app::CoreOptions core_options, std::optional<std::string> agent_toml)
      : audio_factory_(&audio), agent_toml_(std::move(agent_toml)), customize_(std::move(customize)),
        core_options_(std::move(core_options)) {}
  ~TestApp() { core.shutdown(); }

  // Dispatches one call from the window `window_label`, which `cancel` asks to stop, and returns at once: its
  // answer comes in the future.
  std::future<commands::Response> send(std::string_view command, std::string_view args_json = "{}",
                                       std::stop_token cancel = {}, std::string_view window_label = "main") {
    auto answered = std::make_shared<std::promise<commands::Response>>();
    auto reply = answered->get_future();
    auto args = json::parse_value(args_json);
    if (!args) {
      ADD_FAILURE() << "bad test arguments " << args_json;
      answered->set_value({});
      return reply;
    }
    core.dispatcher()->dispatch_or_answer(commands::Invocation{
        std::string(command), std::move(*args),
        commands::Responder([answered](commands::Response r) { answered->set_value(std::move(r)); }),
        std::move(cancel), std::string(window_label)});
    return reply;
  }

  // Dispatches one call from the window `window_label` and waits for its answer.
  commands::Response respond(std::string_view command, std::string_view args_json,
                             std::string_view window_label = "main") {
    return send(command, args_json, {}, window_label).get();
  }

  std::string call(std::string_view command, std::string_view args_json) {
    return describe(respond(command, args_json));
  }

  // Shuts the core down and returns how long that took in real time. Every task ends at its next wait, within
  // milliseconds; kPromptShutdown leaves room for a loaded machine. A task whose wait misses the runtime's stop
  // token keeps the shutdown waiting for as long as the wait lasts (on the manual clock, for ever).
  static constexpr std::chrono::seconds kPromptShutdown{5};
  std::chrono::steady_clock::duration timed_shutdown() {
    const auto began = std::chrono::steady_clock::now();
    core.shutdown();
    return std::chrono::steady_clock::now() - began;
  }

  TempDir dir;
  platform::testing::FakeServices fakes;
  platform::testing::RecordingEventSink& events = fakes.events;
  platform::testing::FakeWindowShell& shell = fakes.window_shell;
  platform::testing::FakePermissions& permissions = fakes.permissions;
  platform::testing::FakeSettingsLauncher& launcher = fakes.settings_launcher;
  platform::testing::FakeSystemAudio& system_audio = fakes.system_audio;
  app::testing::FakeAudioServiceFactory audio;
  // The agent's files under dir/home/.orlix, its clocks, and the relay slot a privacy revocation stops.
  time::testing::ManualClock clock{*time::parse_rfc3339("2025-03-31T10:00:00Z")};
  time::testing::ManualSteadyClock steady;
  std::shared_ptr<app::testing::CountingCloudLiveTranscription> cloud_live =
      std::make_shared<app::testing::CountingCloudLiveTranscription>();
  paths::StorageLayout layout() const {
    const auto dot = dir.path() / "home" / ".orlix";
    return {dot / "agent.toml", dot / "logs", dot / "models"};
  }

 private:
  contracts::AudioServiceFactory* audio_factory_;
  std::optional<std::string> agent_toml_;
  Customize customize_;
  app::CoreOptions core_options_;

 public:
  app::Core core{core_options_};
  app::Runtime& runtime = core.runtime();
  app::AppHandle& handle = start();

 private:
  app::AppHandle& start() {
    if (agent_toml_) {
      std::filesystem::create_directories(layout().agent_config_file.parent_path());
      std::ofstream(layout().agent_config_file, std::ios::binary) << *agent_toml_;
    }
    app::AppStateDeps deps{.db = open_migrated_database(dir.path() / "orlix.db"),
                           .recordings_dir = dir.path() / "audio",
                           .audio_factory = audio_factory_,
                           .clock = &clock,
                           .steady_clock = &steady,
                           .shutdown = runtime.stop_token(),
                           .storage_layout = layout(),
                           .cloud_live_transcription = cloud_live,
                           .credentials = &fakes.credentials,
                           .sync_locks_dir = dir.path() / "sync-locks"};
    // The test's steady clock wakes its sleepers when the runtime shuts down, as the runtime's own clock does.
    steady.close_when(runtime.stop_token());
    if (customize_) customize_(deps);
    app::add_sync_engine(deps);
    core.start_with_state(fakes.platform(), std::make_shared<const app::AppState>(std::move(deps)));
    return *core.app();
  }
};

}  // namespace orlix::testing
