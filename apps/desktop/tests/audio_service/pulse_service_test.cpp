// The audio service on a private sound server: the audio commands through one orlix-cli session, a Mixed
// capture hearing what is played into the server's output, and a capture secured by shutdown that the next
// start of orlix-cli brings back as a pending recording.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <thread>

#include "audio_service/service_factory.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "test_support.h"

namespace orlix::audio_service {
namespace {

using audio::testing::PrivatePulseServer;
namespace fs = std::filesystem;

std::string reply_text_of(const Status& s) { return s ? "ok" : s.error().to_string(); }

std::unique_ptr<PrivatePulseServer> start_server() {
  auto server = PrivatePulseServer::start();
  EXPECT_TRUE(server) << server.error().to_string();
  return server ? std::move(*server) : nullptr;
}

orlix::testing::ProcessResult run_cli(const fs::path& home, const std::vector<std::string>& args,
                                      const std::string& input, std::optional<std::string> log_level = std::nullopt) {
  const auto stdin_file = home / "cli.stdin";
  std::ofstream(stdin_file, std::ios::binary) << input;
  std::vector<std::string> with_input = {"-c", "exec \"$0\" \"$@\" < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH};
  with_input.insert(with_input.end(), args.begin(), args.end());
  return orlix::testing::run_process(
      "/bin/sh", with_input,
      {{"HOME", home.string()}, {"ORLIX_TEST_STDIN", stdin_file.string()}, {"XDG_DATA_HOME", std::nullopt},
       {"SPDLOG_LEVEL", log_level}},
      home);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string pcm_request(std::size_t bytes) {
  std::string request = R"({"cmd":"push_audio_chunk","args":{"pcm":[)";
  for (std::size_t i = 0; i < bytes; ++i) request += i ? ",7" : "7";
  return request + "]}}\n";
}

// A service of the application's factory, with the handle the state would hold and the service behind it.
struct PulseService {
  explicit PulseService(const fs::path& recordings_dir) {
    auto made = make_pulse_service_factory();
    EXPECT_TRUE(made) << made.error().to_string();
    factory = std::move(*made);
    auto created = factory->create(app::AudioServiceConfig{}, recordings_dir);
    EXPECT_TRUE(created);
    handle = std::move(*created);
    service = dynamic_cast<AudioService*>(handle.get());
  }
  std::unique_ptr<ServiceFactory> factory;
  std::shared_ptr<app::AudioService> handle;
  AudioService* service = nullptr;
};

// Ends waits that would otherwise hang when the server delivers nothing.
struct Deadline {
  explicit Deadline(std::chrono::seconds after)
      : watchdog([after, this](std::stop_token own) {
          std::mutex mu;
          std::condition_variable_any cv;
          std::unique_lock lock(mu);
          if (!cv.wait_for(lock, own, after, [] { return false; })) expired.request_stop();
        }) {}
  std::stop_source expired;
  std::jthread watchdog;
};

TEST(AudioServiceOnPulse, AudioCommandsAnswerInOneCliSession) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = start_server();
  ASSERT_TRUE(server);
  orlix::testing::TempDir home;
  const std::string input = R"({"cmd":"get_audio_level"})"
                            "\n" +
                            pcm_request(64000) + pcm_request(64001) +
                            R"({"cmd":"push_audio_chunk","args":{"pcm":[]}})"
                            "\n"
                            R"({"cmd":"get_audio_level"})"
                            "\n"
                            R"({"cmd":"start_native_recording"})"
                            "\n"
                            R"({"cmd":"stop_native_recording"})"
                            "\n";
  const auto r = run_cli(home.path(), {"session"}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 R"({"ok":0.0})",
                                 R"({"err":"Audio error: External PCM is unavailable on this audio service"})",
                                 R"({"err":"PCM chunk exceeds the 64000-byte limit"})",
                                 R"({"ok":null})",
                                 R"({"ok":0.0})",
                                 R"({"err":"native capture is iOS-only"})",
                                 R"({"ok":null})",
                             }));
}

TEST(AudioServiceOnPulse, MixedCaptureCarriesTheOutputInItsChunksButNotInItsWav) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = start_server();
  ASSERT_TRUE(server);
  orlix::testing::TempDir dir;
  PulseService pulse(dir.path());
  ASSERT_NE(pulse.service, nullptr);
  auto chunks = pulse.service->chunks();

  server->feed_microphone(std::vector<std::int16_t>(16000 * 6, 0));  // a silent microphone
  ASSERT_EQ(reply_text_of(pulse.service->start("user_1", "meeting", CaptureMode::Mixed)), "ok");
  std::vector<std::int16_t> tone(16000 * 3);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(16000 * std::sin(i * 0.172));
  auto player = server->start_playing_into_sink(tone, 16000, 1);
  ASSERT_TRUE(player) << player.error().to_string();

  Deadline deadline(std::chrono::seconds(20));
  int loudest = 0;
  int seen = 0;
  while (loudest < 2000 && seen < 50 && chunks.changed(deadline.expired.get_token())) {
    auto chunk = chunks.borrow_and_update();
    if (!chunk) continue;
    ++seen;
    for (auto s : chunk->samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  }
  EXPECT_GE(loudest, 2000) << "the played tone shows in the live chunks (" << seen << " chunks seen)";
  // Half scale: the tone's 16000 arrives near 8000 (the server's and our resampling overshoot a little).
  EXPECT_LE(loudest, 9500) << "mixed at half scale with the silent microphone";
  (void)player->wait();

  auto guard = pulse.service->begin_recording_operation("stop");
  ASSERT_TRUE(guard);
  auto result = pulse.service->stop();
  ASSERT_TRUE(result) << result.error().to_string();
  auto info = audio::read_wav_info(result->wav_path);
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_GT(info->frames, 0u);
  std::ifstream wav(result->wav_path, std::ios::binary);
  wav.seekg(static_cast<std::streamoff>(info->data_offset));
  std::vector<std::int16_t> samples(info->data_bytes / 2);
  wav.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  for (auto s : samples) ASSERT_EQ(s, 0) << "the WAV holds the silent microphone alone";
  EXPECT_TRUE(result->acknowledge_persisted());
}

TEST(AudioServiceOnPulse, ShutdownDuringACaptureIsRecoveredByTheNextStart) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = start_server();
  ASSERT_TRUE(server);
  orlix::testing::TempDir home;
  const fs::path recordings = home.path() / ".local/share/com.orlix.desktop/orlix/audio";
  fs::create_directories(recordings);
  fs::path wav;
  {
    PulseService pulse(recordings);
    ASSERT_NE(pulse.service, nullptr);
    auto chunks = pulse.service->chunks();
    std::vector<std::int16_t> speech(16000 * 2);
    for (std::size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<std::int16_t>(9000 * std::sin(i * 0.05));
    server->feed_microphone(speech);
    ASSERT_EQ(reply_text_of(pulse.service->start("local", "voice-note", CaptureMode::MicOnly)), "ok");
    Deadline deadline(std::chrono::seconds(20));
    for (int i = 0; i < 5 && chunks.changed(deadline.expired.get_token()); ++i) (void)chunks.borrow_and_update();
    for (const auto& entry : fs::directory_iterator(recordings)) {
      if (entry.path().extension() == ".wav") wav = entry.path();
    }
    // Dropping the last handle and then the factory: the thread secures the capture before the factory returns.
  }
  ASSERT_FALSE(wav.empty());
  auto info = audio::read_wav_info(wav);
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_GE(info->frames, 1600u);
  std::size_t finalized = 0;
  for (const auto& entry : fs::directory_iterator(recordings / ".recovery")) {
    const auto name = entry.path().filename().string();
    EXPECT_EQ(name.find(".inflight."), std::string::npos) << name;
    if (name.ends_with(".recovery.json")) ++finalized;
  }
  EXPECT_EQ(finalized, 1u);

  const auto next = run_cli(home.path(), {"invoke", "get_settings"}, "", "warn");
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_NE(next.err.find("Recovered interrupted recordings into the pending queue recovered=1"), std::string::npos)
      << next.err;
  EXPECT_TRUE(fs::exists(wav));
  for (const auto& entry : fs::directory_iterator(recordings / ".recovery")) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".recovery.json")) << entry.path();
  }
}

}  // namespace
}  // namespace orlix::audio_service
