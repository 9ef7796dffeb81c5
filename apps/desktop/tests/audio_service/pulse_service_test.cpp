// The audio service on a private sound server: the audio commands through one orlix-cli session, a Mixed
// capture hearing what is played into the server's output, a capture secured by shutdown that the next
// start of orlix-cli brings back as a pending recording, and a capture's live frames relayed to the backend
// for live transcription (to the final text, or until a sign-out aborts the session).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/background_tasks.h"
#include "audio_service/service_factory.h"
#include "auth_store/test_jwt.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "support/test_app.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/core/base64.h"
#include "support/fake_backend.h"
#include "test_support.h"

namespace orlix::audio_service {
namespace {

using audio::testing::PrivatePulseServer;
using orlix::testing::lines_of;
namespace fs = std::filesystem;

// Runs the audio service against a sound server started for the test, feeds the microphone or
// output with generated waves, and checks what arrives as live chunks, WAV data, recovery files or
// relay messages. Some tests hold the service in-process through PulseService; others start
// orlix-cli with HOME set to a temporary directory, and the recovery test does both on the same
// directory. Waits on live chunks are bounded by Deadline. The relay tests share a fixture that
// wires an application to a fake backend, and they start the capture before the relay session,
// which needs the capture's chunks and rate.
std::string reply_text_of(const Status& s) { return s ? "ok" : s.error().to_string(); }

// Gives null after recording the failure, because EXPECT does not stop the test; callers therefore
// assert the pointer before they use it.
std::unique_ptr<PrivatePulseServer> start_server() {
  auto server = PrivatePulseServer::start();
  EXPECT_TRUE(server) << server.error().to_string();
  return server ? std::move(*server) : nullptr;
}

orlix::testing::ProcessResult run_cli(const fs::path& home, const std::vector<std::string>& args,
                                      const std::string& input, std::optional<std::string> log_level = std::nullopt) {
  const auto stdin_file = home / "cli.stdin";
  std::ofstream(stdin_file, std::ios::binary) << input;
  // The shell receives the program's path as $0 and its arguments as $@, opens the file as stdin
  // and then replaces itself through exec, so the exit code is the program's own. The quotes keep
  // arguments with spaces whole.
  std::vector<std::string> with_input = {"-c", "exec \"$0\" \"$@\" < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH};
  with_input.insert(with_input.end(), args.begin(), args.end());
  return orlix::testing::run_process(
      "/bin/sh", with_input,
      {{"HOME", home.string()}, {"ORLIX_TEST_STDIN", stdin_file.string()}, {"XDG_DATA_HOME", std::nullopt},
       {"SPDLOG_LEVEL", log_level}},
      home);
}

// Makes one newline-ended session command whose pcm array has `bytes` elements; 3 gives [7,7,7].
// The first element goes without a comma to keep the JSON valid.
std::string pcm_request(std::size_t bytes) {
  std::string request = R"({"cmd":"push_audio_chunk","args":{"pcm":[)";
  for (std::size_t i = 0; i < bytes; ++i) request += i ? ",7" : "7";
  return request + "]}}\n";
}

// A service of the application's factory, with the handle the state would hold and the service behind it.
struct PulseService {
  explicit PulseService(const fs::path& recordings_dir) {
    factory = make_pulse_service_factory();
    auto created = factory->create(contracts::AudioServiceConfig{}, recordings_dir);
    EXPECT_TRUE(created);
    handle = std::move(*created);
    // Points into the object that handle owns, and is null if the factory made another type, which
    // the tests check before use.
    service = dynamic_cast<AudioService*>(handle.get());
  }
  // Members are destroyed in reverse order, so the handle is released before the factory, whose
  // destructor waits for the audio thread to finish. Swapping the two would change the shutdown
  // that the recovery test relies on.
  std::unique_ptr<ServiceFactory> factory;
  std::shared_ptr<contracts::AudioService> handle;
  AudioService* service = nullptr;
};

// Ends waits that would otherwise hang when the server delivers nothing.
struct Deadline {
  explicit Deadline(std::chrono::seconds after)
      : watchdog([after, this](std::stop_token own) {
          std::mutex mu;
          std::condition_variable_any cv;
          std::unique_lock lock(mu);
          // The predicate never holds, so the wait returns false both at the timeout and when the
          // jthread is asked to stop. An early end of the Deadline therefore requests the stop on
          // `expired` too.
          if (!cv.wait_for(lock, own, after, [] { return false; })) expired.request_stop();
        }) {}
  // Must stay above watchdog: it has to exist before the thread starts and until the thread is
  // joined, since the thread touches it on its way out.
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
  // The replies show the order of the checks. 64000 bytes, or 32000 samples of 16 bits, pass the
  // size limit and fail for want of external input; 64001 fail on size first. An empty chunk
  // succeeds even here, and so does a stop with nothing started.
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
  // At 16000 samples a second, a step of 0.172 radians is a tone of about 438 Hz, and the buffer
  // lasts three seconds.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(16000 * std::sin(i * 0.172));
  auto player = server->start_playing_into_sink(tone, 16000, 1);
  ASSERT_TRUE(player) << player.error().to_string();

  Deadline deadline(std::chrono::seconds(20));
  int loudest = 0;
  int seen = 0;
  // Ends at the first chunk that is loud enough, after 50 chunks, or when the deadline stops the
  // wait. The limit of 2000 lies well below the expected 8000, so a chunk holding only the start
  // of the tone can also end the loop.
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

  // The guard is taken before stop() and lives to the end of the test, so it also spans the
  // reading of the WAV and the acknowledgement.
  auto guard = pulse.service->begin_recording_operation("stop");
  ASSERT_TRUE(guard);
  auto result = pulse.service->stop();
  ASSERT_TRUE(result) << result.error().to_string();
  auto info = audio::read_wav_info(result->wav_path);
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_GT(info->frames, 0u);
  std::ifstream wav(result->wav_path, std::ios::binary);
  wav.seekg(static_cast<std::streamoff>(info->data_offset));
  // Two bytes make one 16-bit sample, and the seek above has skipped the header, whose bytes would
  // otherwise count as sound.
  std::vector<std::int16_t> samples(info->data_bytes / 2);
  wav.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  // ASSERT ends the test at the first wrong sample instead of reporting thousands of them.
  for (auto s : samples) ASSERT_EQ(s, 0) << "the WAV holds the silent microphone alone";
  EXPECT_TRUE(result->acknowledge_persisted());
}

TEST(AudioServiceOnPulse, ShutdownDuringACaptureIsRecoveredByTheNextStart) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = start_server();
  ASSERT_TRUE(server);
  orlix::testing::TempDir home;
  // The orlix-cli run below gets this same home directory and must find the recordings there, so
  // the path has to match the one it derives from HOME.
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
    // Waits for up to five chunks so that the capture holds some audio before it is cut off; the
    // check below asks for 1600 frames, a tenth of a second at 16 kHz.
    for (int i = 0; i < 5 && chunks.changed(deadline.expired.get_token()); ++i) (void)chunks.borrow_and_update();
    // The service chooses the file name, so the test looks for the WAV while the capture is still
    // live.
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
    // A secured capture leaves one finished recovery file and no in-flight one.
    EXPECT_EQ(name.find(".inflight."), std::string::npos) << name;
    if (name.ends_with(".recovery.json")) ++finalized;
  }
  EXPECT_EQ(finalized, 1u);

  // The recovery message is looked for in stderr, hence the explicit log level for this run.
  const auto next = run_cli(home.path(), {"invoke", "get_settings"}, "", "warn");
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_NE(next.err.find("Recovered interrupted recordings into the pending queue recovered=1"), std::string::npos)
      << next.err;
  EXPECT_TRUE(fs::exists(wav));
  // The start has used up the recovery file but kept the WAV, so a further start would not find
  // the same recording again.
  for (const auto& entry : fs::directory_iterator(recordings / ".recovery")) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".recovery.json")) << entry.path();
  }
}

// The application state over the fake backend, whose live relay its relay manager reaches.
class LiveRelayOnPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can rely
    // on server_ and app_.
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    server_ = start_server();
    ASSERT_TRUE(server_);
    app_ = std::make_unique<orlix::testing::TestApp>([this](app::AppStateDeps& deps) {
      deps.clock = &clock_;
      deps.web_sockets = backend_.relay_connector();
    });
  }

  // Starts a microphone capture of a steady low voice and a relayed session on the capture's frames and rate,
  // as the application's interface to the service hands them out.
  void start_relayed_capture(PulseService& pulse) {
    std::vector<std::int16_t> voice(16000 * 6);
    for (std::size_t i = 0; i < voice.size(); ++i) voice[i] = static_cast<std::int16_t>(9000 * std::sin(i * 0.05));
    server_->feed_microphone(voice);
    ASSERT_EQ(reply_text_of(pulse.service->start("local", "voice-note", CaptureMode::MicOnly)), "ok");
    auto rate = pulse.handle->sample_rate();
    ASSERT_TRUE(rate) << rate.error().to_string();
    ASSERT_EQ(*rate, 16000u);
    // The session reads the chunks through the contract handle and is told their rate, which is
    // why the capture must already be running.
    auto started = relay().start_with_vocabulary_owned("session-token", "en", std::nullopt, pulse.handle->chunks(),
                                                       *rate);
    ASSERT_TRUE(started) << started.error().text();
  }

  cloud_live::CloudLiveTranscriptionManager& relay() { return *app_->handle.state->cloud_live(); }

  // The loudest sample of every "audio_chunk" the relay received (16-bit little-endian PCM in base64).
  int loudest_relayed_sample() const {
    int loudest = 0;
    for (const auto& m : backend_.relay_received()) {
      // With exceptions turned off, text that is not JSON gives a discarded value; it is not an
      // object, so the next line skips it.
      const auto parsed = nlohmann::json::parse(m.data, nullptr, false);
      if (!parsed.is_object() || parsed.value("type", "") != "audio_chunk") continue;
      auto bytes = base64::decode(parsed.value("data", ""));
      EXPECT_TRUE(bytes && bytes->size() % 2 == 0);
      if (!bytes) continue;
      for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
        // The low byte comes first: 0x28 and 0x23 give 0x2328, which is 9000. The cast restores
        // the sign, so 0xFF and 0xFF give -1.
        const auto sample = static_cast<std::int16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8));
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
      }
    }
    return loudest;
  }

  // Comes first because backend_url_ reads its address while being initialized. app_ is declared
  // after the backend, clock and event sink that it uses, so it is destroyed before them.
  orlix::testing::FakeBackend backend_;
  orlix::testing::ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  time::testing::ManualClock clock_ = auth::testing::clock_at_now();
  std::unique_ptr<PrivatePulseServer> server_;
  platform::testing::RecordingEventSink events_;  // the test's shell; outlives the app's forwarder
  std::unique_ptr<orlix::testing::TestApp> app_;
  orlix::testing::TempDir recordings_;
};

TEST_F(LiveRelayOnPulse, SpokenAudioReachesTheRelayAndItsTextComesBackAsEventsAndTheFinal) {
  backend_.script_relay({.after_first_audio = {R"({"type":"partial","text":"hel"})"}});
  // Connected before the capture starts, so the partial text scripted to follow the first audio
  // finds a listener.
  app::forward_live_transcription(app_->runtime, events_, relay().live_text(), "cloud");
  PulseService pulse(recordings_.path());
  ASSERT_NE(pulse.service, nullptr);
  start_relayed_capture(pulse);

  ASSERT_TRUE(events_.wait_for_attempts(1)) << "the relay's partial text arrives as an event";
  EXPECT_EQ(events_.events(),
            (std::vector<platform::testing::RecordedEvent>{{"transcription-snapshot", json::Value("hel")}}));
  auto stop = relay().take_active();
  ASSERT_TRUE(stop);
  // Called on an rvalue: the session is used up by the stop and cannot be stopped twice.
  auto final_text = std::move(*stop).stop_and_get_final();
  ASSERT_TRUE(final_text) << final_text.error().to_string();
  EXPECT_EQ(*final_text, orlix::testing::FakeBackend::kDefaultRelayTranscript);

  const auto received = backend_.relay_received();
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(received.front().data, nullptr, false).value("type", ""), "start");
  // The voice's 9000 comes through the server's and the forwarder's resampling close to its level.
  EXPECT_GE(loudest_relayed_sample(), 6000) << "the relay heard the spoken audio, not silence";
  bool stop_sent = false;
  // Searched for in the whole list, so the test does not depend on what follows the stop message.
  for (const auto& m : received) stop_sent = stop_sent || m.data == R"({"type":"stop"})";
  EXPECT_TRUE(stop_sent);

  auto guard = pulse.service->begin_recording_operation("stop");
  ASSERT_TRUE(guard);
  auto recording = pulse.service->stop();
  ASSERT_TRUE(recording) << recording.error().to_string();
  EXPECT_TRUE(recording->acknowledge_persisted());
}

TEST_F(LiveRelayOnPulse, SignOutDuringTheSessionAbortsItOnTheWire) {
  // The reply's 1 is the generation that the next call must pass as expectedGeneration.
  ASSERT_EQ(app_->call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
  ASSERT_EQ(app_->call("set_clerk_token", R"({"token":")" + auth::testing::session_token("user_1", "sess_1") +
                                              R"(","email":null,"expectedGeneration":1})"),
            "ok:null");
  PulseService pulse(recordings_.path());
  ASSERT_NE(pulse.service, nullptr);
  start_relayed_capture(pulse);
  backend_.wait_for_relay_received(2);  // the start and the first audio

  EXPECT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  std::vector<net::WebSocketMessage> received;
  // Waits for one more message each round and looks at the newest. With start, two audio chunks,
  // abort and close, the rounds wait for 3, 4 and 5 messages, and the last one finds the close.
  // The bound of 200 ends a session that keeps sending audio.
  for (std::size_t n = 3;; ++n) {  // audio already on its way may come before the abort
    backend_.wait_for_relay_received(n);
    received = backend_.relay_received();
    if (received.back().kind == net::WebSocketMessageKind::Close) break;
    ASSERT_LT(n, 200u) << "the relay never heard a close";
  }
  ASSERT_GE(received.size(), 3u);
  // The abort must be the last message before the close, with no audio between them.
  EXPECT_EQ(received[received.size() - 2].data, R"({"type":"abort"})");
  EXPECT_GE(loudest_relayed_sample(), 6000);
  // The sign-out has already taken the session, so none is left to stop. The capture is separate
  // and is ended by its own cancel().
  EXPECT_FALSE(relay().take_active());
  EXPECT_TRUE(pulse.service->cancel());
}

}  // namespace
}  // namespace orlix::audio_service
