// Quitting while the local model transcribes: `orlix-cli session`s on the private sound server, signed out, with
// the random-weight test model as the local model. The session that records and stops runs on one core, where
// the model takes tens of seconds over the spoken sentence; its end of input (the quit) or the cancel of the call
// that waits for the run ends it within a second, and the session exits at once. The next session finds the
// recording pending with its whole WAV, and its retry transcribes it.
#include <gtest/gtest.h>

#include <sched.h>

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
#include "orlix/db/database.h"
#include "orlix/db/testing/first_value_text.h"
#include "spoken_sentence.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using audio::testing::PrivatePulseServer;
using namespace std::chrono_literals;

// How long after the end of input the session may take to exit.
constexpr auto kPromptExit = 3s;

class LocalTranscriptionQuitSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    sound_ = std::move(*started);
    const auto sentence = speech_samples();
    ASSERT_GT(sentence.size(), 16000u);
    speech_ = sentence;
    speech_.insert(speech_.end(), sentence.begin(), sentence.end());  // said twice: a longer run still
    const auto models = home_.path() / ".orlix" / "models";
    std::filesystem::create_directories(models);
    std::filesystem::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, models / "ggml-base.bin");
  }

  std::map<std::string, std::optional<std::string>> env() const {
    return {{"ORLIX_BACKEND_URL", backend_.base_url()}, {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"}};
  }
  // A session whose process runs on one core of those this test may use: it inherits the mask of the thread
  // that starts it, which gets its own back at once.
  std::unique_ptr<InteractiveCliSession> session_on_one_core() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    auto session = std::make_unique<InteractiveCliSession>(home_.path(), env());
    EXPECT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
    return session;
  }
  // The microphone speaks the sentence twice, in real time, while the session records.
  void speak() {
    sound_->feed_microphone(spoken_feed(speech_));
    std::this_thread::sleep_for(std::chrono::milliseconds(
        static_cast<int>((static_cast<double>(speech_.size()) / 16000.0 + 4.5) * 1000)));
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
    InteractiveCliSession next(home_.path(), env());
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
  std::vector<std::int16_t> speech_;
  TempDir home_;
  FakeBackend backend_;
};

// The stop answers at its time-out and leaves the run going on in the background; the end of input then stops it.
TEST_F(LocalTranscriptionQuitSession, TheEndOfInputDuringADictationsLocalRunExitsAtOnceAndKeepsTheRecording) {
  auto session = session_on_one_core();
  ASSERT_EQ(session->call("start_dictation"), "ok:null");
  speak();
  ASSERT_EQ(session->call("stop_dictation_and_paste", R"({"paste":false})"),
            "err:Transcription timed out. The audio was saved and can be retried.")
      << "the run ended before the time-out: nothing was left to stop";
  std::chrono::steady_clock::duration took{};
  EXPECT_EQ(finish_within(*session, took), 0);
  EXPECT_LT(took, kPromptExit);
  expect_pending_then_retried();
}

// The meeting's stop waits for its transcription: the cancel of that call stops the run, then the input ends.
TEST_F(LocalTranscriptionQuitSession, ACancelledMeetingStopDuringItsLocalRunExitsAtOnceAndKeepsTheRecording) {
  auto session = session_on_one_core();
  ASSERT_EQ(session->call("start_recording", R"({"noteTypeHint":"meeting"})"), R"(ok:"Recording started")");
  speak();
  ASSERT_TRUE(session->send("stop", "stop_and_transcribe"));
  EXPECT_EQ(session->answer_within("stop", 5s), "(no answer)") << "the run ended before the cancel";
  ASSERT_TRUE(session->cancel("stop"));
  const auto stopped = session->answer_within("stop", kPromptExit);
  EXPECT_TRUE(stopped.starts_with("ok:")) << stopped;
  std::chrono::steady_clock::duration took{};
  EXPECT_EQ(finish_within(*session, took), 0);
  EXPECT_LT(took, kPromptExit);
  expect_pending_then_retried();
}

}  // namespace
}  // namespace orlix::testing
