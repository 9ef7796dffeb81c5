// Quitting while the local model transcribes: `orlix-cli session`s on the private sound server, signed out, with
// the random-weight test model as the local model, each on one core (so the model computes on one thread). The
// microphone speaks half a minute of speech, faster than real time, so that the model takes seconds over the
// recording; the cancel of the call that waits for the
// run, with the session's end of input (the quit) right behind it, ends the run within a second, and the session
// exits at once. The next session finds the recording pending with its whole WAV, and its retry transcribes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interactive_cli_session.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/core/testing/on_cores.h"
#include "orlix/db/database.h"
#include "orlix/db/testing/first_value_text.h"
#include "orlix/stt/testing/worker_watch.h"
#include "spoken_sentence.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using audio::testing::PrivatePulseServer;
using namespace std::chrono_literals;

// How long after the end of input the session may take to exit.
constexpr auto kPromptExit = 3s;
// The microphone speaks half a minute of speech in a second; the model's run over it on one thread takes about
// six seconds on a free core, several times that on a crowded machine, where the retry's run must still fit.
constexpr std::size_t kSpokenSeconds = 30;
constexpr unsigned kSpeedUp = 30;
// The library's line once it has detected the language of the recording.
constexpr std::string_view kLanguageDetected = "auto-detected language";

class LocalTranscriptionQuitSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    sound_ = std::move(*started);
    const auto models = home_.path() / ".orlix" / "models";
    std::filesystem::create_directories(models);
    std::filesystem::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, models / "ggml-base.bin");
  }

  std::map<std::string, std::optional<std::string>> env() const {
    // The model's log lines on the session's standard error tell when its run is under way.
    return {{"ORLIX_BACKEND_URL", backend_.base_url()},
            {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"},
            {"SPDLOG_LEVEL", "info"}};
  }
  std::unique_ptr<InteractiveCliSession> session() {
    OnOneCore one_core;
    return std::make_unique<InteractiveCliSession>(home_.path(), env());
  }
  // The microphone speaks the speech, kSpeedUp times faster than real time, while the session records.
  void speak() {
    sound_->feed_microphone(spoken_feed(speech_), true, kSpeedUp);
    ASSERT_TRUE(sound_->wait_microphone_fed());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last samples travel through the server
  }
  // Waits until the session's model run is among the model's steps, where the library checks for a stop between
  // two: past the language detection, which it runs first without that check (its line on standard error).
  void wait_for_the_run() {
    const auto log = home_.path() / "cli.stderr";
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    while (read_file(log).find(kLanguageDetected) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    const std::string seen = read_file(log);
    ASSERT_NE(seen.find(kLanguageDetected), std::string::npos) << seen;
    ASSERT_EQ(seen.find("Whisper transcription completed"), std::string::npos) << "the run ended before the cancel";
  }
  // A dictation that records the speech, and its stop (call "stop"), whose local run is then under way.
  void stop_a_dictation_into_its_local_run(InteractiveCliSession& session) {
    ASSERT_EQ(session.call("start_dictation"), "ok:null");
    speak();
    ASSERT_TRUE(session.send("stop", "stop_dictation_and_paste", R"({"paste":false})"));
    wait_for_the_run();
  }
  // The session's standard error from the library's language line on: what the session did after the cancel.
  std::string session_log_from_cancel() const {
    const std::string log = read_file(home_.path() / "cli.stderr");
    const auto detected = log.find(kLanguageDetected);
    return detected == std::string::npos ? log : log.substr(detected);
  }
  // The session's end of input, and how long it took to exit: its status, or -1.
  int finish_within(InteractiveCliSession& session, std::chrono::steady_clock::duration& took) {
    const auto began = std::chrono::steady_clock::now();
    const int status = session.finish();
    took = std::chrono::steady_clock::now() - began;
    return status;
  }

  std::string text(std::string_view sql) {
    auto pool = db::connect((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    if (!pool) return "error";
    auto conn = (*pool)->acquire();
    return conn ? db::testing::first_value_text(**conn, sql) : "error";
  }

  // After a restart: one pending note whose recording is the whole WAV of the capture, and a retry that
  // transcribes it with the local model.
  void expect_pending_then_retried() {
    const auto next_session = session();
    InteractiveCliSession& next = *next_session;
    EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1"), "1");
    const std::filesystem::path wav = text("SELECT file_path FROM recordings");
    auto info = audio::read_wav_info(wav);
    ASSERT_TRUE(info) << wav << ": " << info.error().to_string();
    EXPECT_EQ(info->data_offset + info->data_bytes, std::filesystem::file_size(wav)) << "the header holds every sample";
    EXPECT_GE(info->frames, speech_.size()) << "the WAV holds the spoken sentences";

    ASSERT_TRUE(next.send("retry", "retry_pending_transcriptions"));
    EXPECT_EQ(next.answer_within("retry", 10min), "ok:1");
    EXPECT_EQ(text("SELECT provider FROM transcriptions"), "WhisperLocal");
    EXPECT_NE(text("SELECT length(text) > 0 FROM transcriptions"), "0");
    EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1"), "0");
    EXPECT_EQ(next.finish(), 0);
  }

  std::unique_ptr<PrivatePulseServer> sound_;
  const std::vector<std::int16_t> speech_ = repeated_speech(kSpokenSeconds);
  TempDir home_;
  FakeBackend backend_;
};

// The stop waits for the model's run; the input ends right behind the cancel of that call, while the run goes on.
TEST_F(LocalTranscriptionQuitSession, TheEndOfInputDuringADictationsLocalRunExitsAtOnceAndKeepsTheRecording) {
  auto session = this->session();
  ASSERT_NO_FATAL_FAILURE(stop_a_dictation_into_its_local_run(*session));
  ASSERT_TRUE(session->cancel("stop"));
  std::chrono::steady_clock::duration took{};
  EXPECT_EQ(finish_within(*session, took), 0);
  EXPECT_LT(took, kPromptExit) << session_log_from_cancel();
  expect_pending_then_retried();
}

// The meeting's stop waits for its transcription: the cancel of that call stops the run, then the input ends.
TEST_F(LocalTranscriptionQuitSession, ACancelledMeetingStopDuringItsLocalRunExitsAtOnceAndKeepsTheRecording) {
  auto session = this->session();
  ASSERT_EQ(session->call("start_recording", R"({"noteTypeHint":"meeting"})"), R"(ok:"Recording started")");
  speak();
  ASSERT_TRUE(session->send("stop", "stop_and_transcribe"));
  wait_for_the_run();
  ASSERT_TRUE(session->cancel("stop"));
  const auto stopped = session->answer_within("stop", kPromptExit);
  EXPECT_TRUE(stopped.starts_with("ok:")) << stopped;
  std::chrono::steady_clock::duration took{};
  EXPECT_EQ(finish_within(*session, took), 0);
  EXPECT_LT(took, kPromptExit) << session_log_from_cancel();
  expect_pending_then_retried();
}

// Killed outright in the middle of a local run (a crash, the kernel's memory killer): the session's speech worker
// sees its input close and ends with it, and the next start brings the recording back into the pending queue.
TEST_F(LocalTranscriptionQuitSession, NoSpeechWorkerOutlivesASessionKilledDuringItsLocalRun) {
  auto session = this->session();
  ASSERT_NO_FATAL_FAILURE(stop_a_dictation_into_its_local_run(*session));
  const auto workers = stt::testing::children_running(session->program_pid(), ORLIX_STT_WORKER_PATH);
  ASSERT_EQ(workers.size(), 1u) << "the session runs its model in one worker";
  ASSERT_TRUE(session->kill_program());
  EXPECT_TRUE(stt::testing::within(1s, [&] { return stt::testing::ended(workers.front()); }))
      << "the worker " << workers.front() << " outlived its session";
  {
    // The start-up recovery runs before the first call is answered.
    const auto restarted = this->session();
    EXPECT_TRUE(restarted->call("get_settings").starts_with("ok:"));
    EXPECT_EQ(restarted->finish(), 0);
  }
  expect_pending_then_retried();
}

}  // namespace
}  // namespace orlix::testing
