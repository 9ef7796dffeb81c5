// Quitting the desktop application while the local model transcribes a dictation. The application, built with
// the page that runs the commands a test hands over, starts signed out on a private display, session bus and
// sound server, with a random-weight model of the base model's size (the one it loads by default) as its local
// model, whose every pass lasts seconds. The page starts a dictation, the microphone speaks minutes of speech
// (faster than real time), the page stops it; 1.5 s later, while the model loads or runs over it, SIGTERM: the
// application exits with 0 within 3 s, the run was stopped, and the recording waits, pending, with its whole WAV.
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/spoken_sentence.h"
#include "desktop_process.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/core/testing/on_cores.h"
#include "orlix/net/testing/refusing_port.h"
#include "test_support.h"

#include "shell/x_testing/x_test_server.h"

namespace {

using orlix::audio::testing::PrivatePulseServer;
using orlix::net::testing::RefusingPort;
using orlix::shell::testing::Child;
using orlix::shell::testing::XTestServer;
using orlix::shell::testing::count_rows;
using orlix::shell::testing::desktop_app_data;
using orlix::shell::testing::desktop_environment;
using orlix::shell::testing::desktop_log;
using orlix::shell::testing::first_value;
using orlix::shell::testing::wait_until;
using orlix::testing::TempDir;
using orlix::testing::read_file;
using namespace std::chrono_literals;

// How long after SIGTERM the application may take to exit.
constexpr auto kPromptExit = 3s;
// The dictation's length: the model takes minutes over it on one thread, and the microphone speaks it in a few
// seconds.
constexpr std::size_t kSpokenSeconds = 120;
constexpr unsigned kSpeedUp = 20;

class DesktopLocalTranscriptionQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    ASSERT_TRUE(session_.ok()) << "Xvfb or dbus-daemon could not be started";
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    sound_ = std::move(*started);
    env_ = desktop_environment(home_.path(), session_);
    env_["PULSE_SERVER"] = sound_->server_address();
    // Signed out, nothing needs the backend or the model host; a refused port keeps every attempt local.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed_.port());
    env_["ORLIX_BACKEND_URL"] = nowhere;
    env_["ORLIX_MODEL_BASE_URL"] = nowhere + "/models/";
    const auto models = home_.path() / ".orlix" / "models";
    std::filesystem::create_directories(models);
    std::filesystem::create_symlink(ORLIX_TEST_WHISPER_BASE_MODEL_PATH, models / "ggml-base.bin");
  }

  bool logged(std::string_view line) const {
    return read_file(desktop_log(home_.path())).find(line) != std::string::npos;
  }
  // The application's log from its quit on (the launches that hand over commands log their own quits before).
  std::string log_from_quit() const {
    const std::string log = read_file(desktop_log(home_.path()));
    const auto quit = log.rfind("Orlix desktop application exiting");
    return quit == std::string::npos ? log : log.substr(log.rfind('\n', quit) + 1);
  }

  // Hands `command` with its JSON `args` to the running application's page through a second launch.
  void drive(const std::string& command, const std::string& args = "") {
    std::string address = "orlix://drive/" + command;
    if (!args.empty()) address += "?" + percent_encoded(args);
    Child launch({ORLIX_DRIVEN_EXECUTABLE_PATH, address}, env_, home_.path() / "launches.stderr");
    ASSERT_TRUE(wait_until([&] { return !launch.running(); }));
    ASSERT_EQ(launch.exit_code(), 0) << read_file(home_.path() / "launches.stderr");
  }

  static std::string percent_encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
      if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }

  XTestServer session_{1280, 900};
  TempDir home_;
  RefusingPort closed_;
  std::unique_ptr<PrivatePulseServer> sound_;
  std::map<std::string, std::string> env_;
};

TEST_F(DesktopLocalTranscriptionQuit, ASigtermDuringADictationsLocalRunExitsAtOnceAndKeepsTheRecording) {
  // On one core, the model computes on one thread: copies of this test on a crowded machine share the cores
  // without its threads spinning against each other.
  std::optional<Child> started;
  {
    orlix::testing::OnOneCore one_core;
    started.emplace(std::vector<std::string>{ORLIX_DRIVEN_EXECUTABLE_PATH}, env_, home_.path() / "orlix.stderr");
  }
  Child& app = *started;
  ASSERT_GT(app.pid(), 0);
  ASSERT_TRUE(wait_until([&] { return logged("Frontend event: drive ready"); }, 240s))
      << read_file(home_.path() / "orlix.stderr") << read_file(desktop_log(home_.path()));

  drive("start_dictation");
  ASSERT_TRUE(wait_until([&] { return logged("Frontend event: drive start_dictation ok null"); }))
      << read_file(desktop_log(home_.path()));
  // Minutes of the sentence said again and again, spoken kSpeedUp times faster than real time.
  const auto speech = orlix::testing::repeated_speech(kSpokenSeconds);
  sound_->feed_microphone(orlix::testing::spoken_feed(speech), true, kSpeedUp);
  ASSERT_TRUE(sound_->wait_microphone_fed());
  std::this_thread::sleep_for(500ms);  // the last samples travel through the sound server

  drive("stop_dictation_and_paste", R"({"paste":false})");
  // The stop has saved the recording and its local transcription is under way: the model's load, or the
  // language detection's pass, seconds long, that the library would finish before it looked at any stop.
  ASSERT_TRUE(wait_until([&] { return logged("Loading local Whisper model on demand"); }))
      << read_file(desktop_log(home_.path()));
  std::this_thread::sleep_for(1500ms);
  ASSERT_FALSE(logged("Whisper transcription completed")) << "the run ended before the quit: nothing was left to stop";

  const auto quit_at = std::chrono::steady_clock::now();
  kill(app.pid(), SIGTERM);
  ASSERT_TRUE(wait_until([&] { return !app.running(); }));
  const auto took = std::chrono::steady_clock::now() - quit_at;
  EXPECT_EQ(app.exit_code(), 0) << read_file(home_.path() / "orlix.stderr");
  EXPECT_LT(took, kPromptExit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                               << " ms; the log from the quit on:\n" << log_from_quit();
  // The quit may fall in the load, in the run, or between the two.
  EXPECT_TRUE(logged("Whisper transcription stopped") || logged("Whisper model load stopped"))
      << read_file(desktop_log(home_.path()));
  EXPECT_FALSE(logged("Whisper transcription completed"));

  const auto db = desktop_app_data(home_.path()) / "orlix.db";
  EXPECT_EQ(count_rows(db, "SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1"), 1);
  const std::filesystem::path wav = first_value(db, "SELECT file_path FROM recordings").value_or("");
  auto info = orlix::audio::read_wav_info(wav);
  ASSERT_TRUE(info) << wav << ": " << info.error().to_string();
  EXPECT_EQ(info->data_offset + info->data_bytes, std::filesystem::file_size(wav)) << "the header holds every sample";
  EXPECT_GE(info->frames, speech.size()) << "the WAV holds the spoken sentences";
}

}  // namespace
