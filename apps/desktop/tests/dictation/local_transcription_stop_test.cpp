// A local transcription on the recognition library in its worker process and the random-weight test models,
// stopped while it runs: by the core's end, or by a cancel of the call that waits for it. The run is long (the
// spoken fixture said over and over, many seconds of decoding), so a core that waited for it would end far later
// than the bound checked here. With the model of the base model's size one pass of the library lasts seconds, and
// the library looks at no stop inside a pass: the stop ends the worker, during its load as during any pass, and
// the recording stays pending with its whole WAV.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>

#include "dictation/dictation_app_test.h"
#include "dictation/stop_test_clock.h"
#include "orlix/audio/testing/wav_samples.h"
#include "orlix/core/testing/on_cores.h"
#include "orlix/stt/testing/worker_watch.h"
#include "orlix/stt/whisper/whisper_worker_runtime.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

// The worker's runtime, telling when a model's load and a recognition begin, so that the test stops one that is
// under way; with a language, every run is asked in it, as when the user sets one.
class AnnouncingRuntime final : public stt::WhisperRuntime {
 public:
  explicit AnnouncingRuntime(std::optional<std::string> language = std::nullopt) : language_(std::move(language)) {}

  Expected<std::shared_ptr<stt::WhisperModelHandle>, stt::ModelLoadFailure> load_model(
      const std::filesystem::path& model_path, std::stop_token stop) override {
    loading_->announce();
    auto model = worker_->load_model(model_path, stop);
    if (!model) return model.error();
    return std::shared_ptr<stt::WhisperModelHandle>(std::make_shared<Model>(std::move(*model), began_, language_));
  }
  // True once a load, or a recognition, has begun; each waits up to 30 s for one.
  bool load_began() const { return loading_->seen_within(30s); }
  bool run_began() const { return began_->seen_within(30s); }
  std::optional<pid_t> worker_pid() const { return worker_->worker_pid(); }

 private:
  struct Announcement {
    std::promise<void> promise;
    std::shared_future<void> seen = promise.get_future().share();
    std::once_flag once;
    void announce() { std::call_once(once, [this] { promise.set_value(); }); }
    bool seen_within(std::chrono::seconds patience) const { return seen.wait_for(patience) == std::future_status::ready; }
  };
  class Model final : public stt::WhisperModelHandle {
   public:
    Model(std::shared_ptr<stt::WhisperModelHandle> library, std::shared_ptr<Announcement> began,
          std::optional<std::string> language)
        : library_(std::move(library)), began_(std::move(began)), language_(std::move(language)) {}
    stt::RecognitionRun recognize(const stt::RecognitionRequest& request) override {
      began_->announce();
      stt::RecognitionRequest asked = request;
      if (language_) asked.language = *language_;
      return library_->recognize(asked);
    }

   private:
    std::shared_ptr<stt::WhisperModelHandle> library_;
    std::shared_ptr<Announcement> began_;
    std::optional<std::string> language_;
  };
  const std::optional<std::string> language_;
  std::shared_ptr<stt::WhisperWorkerRuntime> worker_ = stt::whisper_worker_runtime(ORLIX_STT_WORKER_PATH);
  std::shared_ptr<Announcement> loading_ = std::make_shared<Announcement>();
  std::shared_ptr<Announcement> began_ = std::make_shared<Announcement>();
};

// The spoken fixture `times` over, as the microphone's samples.
std::vector<std::int16_t> spoken(std::size_t times) {
  const auto sentence = audio::testing::wav_samples(ORLIX_SPEECH_WAV_PATH);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < times; ++i) samples.insert(samples.end(), sentence.begin(), sentence.end());
  return samples;
}

class LocalTranscriptionStopTest : public DictationAppTest {
 public:
  LocalTranscriptionStopTest() { with_model_ = true; }
  ~LocalTranscriptionStopTest() override {
    steady_.close();
    app_.reset();
  }
  void customize(app::AppStateDeps& deps) override {
    deps.steady_clock = &steady_;
    steady_.close_when(deps.shutdown);  // its sleepers wake when the core ends, as on the runtime's own clock
    deps.transcription_engine.whisper_runtime = runtime_;
    install_model();
  }
  virtual void install_model() {
    std::filesystem::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, models_.path() / "ggml-base.bin",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // A dictation that records the long speech, for as long as it lasts.
  void dictate() {
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(160, 500)});
    audio().send_input_samples(std::vector<std::int16_t>(160, 500));
    audio().set_stop_samples(speech_);
    ASSERT_EQ(call("start_dictation"), "ok:null");
    steady_.advance(std::chrono::milliseconds(speech_.size() / 16));
  }
  // The pending note's recording holds the whole WAV of the stop's samples.
  void expect_pending_with_whole_wav() {
    EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1"), "1");
    const std::filesystem::path wav = text("SELECT file_path FROM recordings");
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(wav, ec), 44 + 2 * speech_.size()) << wav << " " << ec.message();
  }

  // The core, started by the test's thread, runs the model on one thread (see on_cores.h).
  OnOneCore one_core_;
  time::testing::StopTestClock steady_;
  std::shared_ptr<AnnouncingRuntime> runtime_ = std::make_shared<AnnouncingRuntime>();
  const std::vector<std::int16_t> speech_ = spoken(120);
};

constexpr std::string_view kStopped = "err:Transcription stopped. The audio was saved and can be retried.";

// A generous bound on "within a second": the library checks the stop between the steps of its model, and one
// step of the test model takes many seconds on a crowded machine. The whole run takes far longer.
constexpr auto kPromptStop = std::chrono::seconds(30);

// Signed out, a dictation's batch stage forces the local model ("cloud_token_missing").
TEST_F(LocalTranscriptionStopTest, TheCoresEndStopsADictationsLocalRunAndKeepsItsAudio) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  ASSERT_TRUE(runtime_->run_began())
      << (stopped.wait_for(0s) == std::future_status::ready ? describe(stopped.get()) : "");
  EXPECT_LT(app().timed_shutdown(), kPromptStop);
  ASSERT_EQ(stopped.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(describe(stopped.get()), kStopped);
  expect_pending_with_whole_wav();
}

// The stop answers at its time-out and leaves the run going on in the background; the core's end stops that run.
TEST_F(LocalTranscriptionStopTest, TheCoresEndStopsTheRunADictationsTimeOutLeftGoingOn) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  ASSERT_TRUE(runtime_->run_began())
      << (stopped.wait_for(0s) == std::future_status::ready ? describe(stopped.get()) : "");
  // Past the local budget (at most 45 s), however the waits of the stop fall.
  for (int i = 0; i < 20 && stopped.wait_for(100ms) != std::future_status::ready; ++i) steady_.advance(50s);
  ASSERT_EQ(stopped.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(describe(stopped.get()), "err:Transcription timed out. The audio was saved and can be retried.");
  EXPECT_FALSE(logged("Whisper transcription stopped")) << "the time-out itself stopped the run";
  EXPECT_LT(app().timed_shutdown(), kPromptStop);
  EXPECT_TRUE(logged("Whisper transcription stopped"));
  EXPECT_FALSE(logged("Whisper transcription completed"));
  expect_pending_with_whole_wav();
}

// The cancelled stop answers at once, its run stopped; the engine and its one worker serve the next run.
TEST_F(LocalTranscriptionStopTest, ACancelOfTheStopsCallStopsItsLocalRunAndTheEngineServesTheNext) {
  dictate();
  std::stop_source cancel;
  auto stopped = app().send("stop_dictation_and_paste", "{}", cancel.get_token());
  ASSERT_TRUE(runtime_->run_began())
      << (stopped.wait_for(0s) == std::future_status::ready ? describe(stopped.get()) : "");
  cancel.request_stop();
  ASSERT_EQ(stopped.wait_for(kPromptStop), std::future_status::ready) << "the run went on";
  EXPECT_EQ(describe(stopped.get()), kStopped);
  expect_pending_with_whole_wav();

  const auto short_clip = app().dir.path() / "short.wav";
  app::testing::write_test_wav(short_clip, std::vector<std::int16_t>(speech_.begin(), speech_.begin() + 16000));
  const auto next = app().call("transcribe_file", R"({"filePath":")" + short_clip.string() + R"("})");
  EXPECT_EQ(next.substr(0, 3), "ok:") << next;
  // The next run took the permit once the stopped one had let it go: that one ended stopped, not finished.
  EXPECT_TRUE(logged("Whisper transcription stopped"));
  EXPECT_EQ(logged_count("Whisper transcription completed"), 1u);
}

// Offline only, a meeting capture's stop transcribes with the local model alone; its note stays pending.
TEST_F(LocalTranscriptionStopTest, TheCoresEndStopsAStoppedCapturesLocalRunAndKeepsItsNotePending) {
  set_outbound_blocked(true, false);
  ASSERT_EQ(call("start_recording", R"({"noteType":"meeting"})"), R"(ok:"Recording started")");
  audio().set_stop_samples(speech_);
  auto stopped = app().send("stop_and_transcribe");
  ASSERT_TRUE(runtime_->run_began())
      << (stopped.wait_for(0s) == std::future_status::ready ? describe(stopped.get()) : "");
  EXPECT_LT(app().timed_shutdown(), kPromptStop);
  ASSERT_EQ(stopped.wait_for(0s), std::future_status::ready);
  expect_pending_with_whole_wav();
}

// The worker killed from outside in the middle of the run (the kernel's memory killer, a crash in the library):
// the application carries on, the stop answers that the model stopped unexpectedly, the recording stays pending
// with its whole WAV, and the next run, on a new worker, transcribes.
class LocalTranscriptionWorkerLostTest : public LocalTranscriptionStopTest {
 public:
  static constexpr std::string_view kLost = "The speech model stopped unexpectedly. The audio was saved and can be retried.";

  void kill_the_worker_in_the_run() {
    ASSERT_TRUE(runtime_->run_began());
    const auto pid = runtime_->worker_pid();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(stt::testing::computed(*pid, stt::testing::cpu_ticks(*pid) + 20, 60s));
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  }
  void expect_the_next_run_transcribes() {
    const auto short_clip = app().dir.path() / "short.wav";
    app::testing::write_test_wav(short_clip, std::vector<std::int16_t>(speech_.begin(), speech_.begin() + 16000));
    const auto next = app().call("transcribe_file", R"({"filePath":")" + short_clip.string() + R"("})");
    EXPECT_EQ(next.substr(0, 3), "ok:") << next;
  }
};

TEST_F(LocalTranscriptionWorkerLostTest, ADictationsStopSaysTheModelStoppedAndKeepsTheAudio) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  ASSERT_NO_FATAL_FAILURE(kill_the_worker_in_the_run());
  ASSERT_EQ(stopped.wait_for(kPromptStop), std::future_status::ready);
  EXPECT_EQ(describe(stopped.get()), "err:" + std::string(kLost));
  expect_pending_with_whole_wav();
  expect_the_next_run_transcribes();
}

TEST_F(LocalTranscriptionWorkerLostTest, AStoppedCapturesNoteStaysPendingWithTheModelsText) {
  set_outbound_blocked(true, false);
  ASSERT_EQ(call("start_recording", R"({"noteType":"meeting"})"), R"(ok:"Recording started")");
  audio().set_stop_samples(speech_);
  auto stopped = app().send("stop_and_transcribe");
  ASSERT_NO_FATAL_FAILURE(kill_the_worker_in_the_run());
  ASSERT_EQ(stopped.wait_for(kPromptStop), std::future_status::ready);
  const std::string answer = describe(stopped.get());
  EXPECT_TRUE(answer.starts_with("ok:")) << answer;
  EXPECT_EQ(text("SELECT json_extract(metadata, '$.transcriptionError') FROM notes"), kLost);
  expect_pending_with_whole_wav();
  expect_the_next_run_transcribes();
}

// The same on the model of the base model's size, the one the application loads by default: one encoder pass
// takes about 4 s of the one core, the language detection of "auto" one more, and its load half a second.
class LocalTranscriptionStopOnTheBaseModelTest : public LocalTranscriptionStopTest {
 public:
  void install_model() override {
    const auto model = models_.path() / "ggml-base.bin";
    std::filesystem::remove(model);
    std::filesystem::create_symlink(ORLIX_TEST_WHISPER_BASE_MODEL_PATH, model);
  }

  // A stop's bound: the worker is killed and reaped at once, whatever the library is computing; in process the
  // same stop waits for the pass under way, seconds on a quiet core.
  static constexpr auto kAtOnce = 2s;
  // How long the test waits for the worker to reach the state it stops it in.
  static constexpr auto kPatience = 60s;

  // Waits until the worker has computed a second into the run that began: past the spectrogram, inside the
  // first encoder pass (of the language detection under "auto").
  void wait_inside_the_first_pass() {
    ASSERT_TRUE(runtime_->run_began());
    const auto pid = runtime_->worker_pid();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(stt::testing::computed(*pid, stt::testing::cpu_ticks(*pid) + 100, kPatience));
    worker_ = *pid;
  }
  // The core's end during the run: it ends at once, the stop answers stopped, and no worker is left.
  void expect_the_cores_end_at_once(std::future<commands::Response>& stopped) {
    EXPECT_LT(app().timed_shutdown(), kAtOnce);
    ASSERT_EQ(stopped.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(describe(stopped.get()), kStopped);
    EXPECT_TRUE(stt::testing::ended(worker_));
    expect_pending_with_whole_wav();
  }

  pid_t worker_ = 0;
};

class LocalTranscriptionStopInEnglishOnTheBaseModelTest : public LocalTranscriptionStopOnTheBaseModelTest {
 public:
  LocalTranscriptionStopInEnglishOnTheBaseModelTest() { runtime_ = std::make_shared<AnnouncingRuntime>("en"); }
};

TEST_F(LocalTranscriptionStopOnTheBaseModelTest, TheCoresEndDuringTheModelsLoadEndsItAtOnce) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  ASSERT_TRUE(runtime_->load_began());
  std::optional<pid_t> pid;
  ASSERT_TRUE(stt::testing::within(kPatience, [&] { return (pid = runtime_->worker_pid()).has_value(); }));
  ASSERT_TRUE(stt::testing::has_read(*pid, 16u << 20, kPatience)) << "the load never began";
  worker_ = *pid;
  expect_the_cores_end_at_once(stopped);
  EXPECT_FALSE(logged("Whisper model loaded successfully")) << "the load went to its end";
}

TEST_F(LocalTranscriptionStopOnTheBaseModelTest, TheCoresEndDuringTheLanguageDetectionEndsItAtOnce) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  wait_inside_the_first_pass();
  expect_the_cores_end_at_once(stopped);
}

TEST_F(LocalTranscriptionStopInEnglishOnTheBaseModelTest, TheCoresEndDuringTheFirstEncoderPassEndsItAtOnce) {
  dictate();
  auto stopped = app().send("stop_dictation_and_paste");
  wait_inside_the_first_pass();
  expect_the_cores_end_at_once(stopped);
}

// The cancelled call answers stopped at once; the same engine, on a new worker, transcribes the next run.
TEST_F(LocalTranscriptionStopOnTheBaseModelTest, ACancelDuringAPassAnswersStoppedAtOnceAndTheNextRunTranscribes) {
  dictate();
  std::stop_source cancel;
  auto stopped = app().send("stop_dictation_and_paste", "{}", cancel.get_token());
  wait_inside_the_first_pass();
  const auto asked = std::chrono::steady_clock::now();
  cancel.request_stop();
  ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready) << "the run went on";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kAtOnce);
  EXPECT_EQ(describe(stopped.get()), kStopped);
  // The answer does not wait for the run's end, which follows at once: the engine is free for the next run.
  EXPECT_TRUE(stt::testing::within(kAtOnce, [&] { return logged("Whisper transcription stopped"); }))
      << "the run went on after the answer";
  EXPECT_TRUE(stt::testing::ended(worker_));
  expect_pending_with_whole_wav();

  const auto short_clip = app().dir.path() / "short.wav";
  app::testing::write_test_wav(short_clip, std::vector<std::int16_t>(speech_.begin(), speech_.begin() + 16000));
  const auto next = app().call("transcribe_file", R"({"filePath":")" + short_clip.string() + R"("})");
  EXPECT_EQ(next.substr(0, 3), "ok:") << next;
  EXPECT_NE(runtime_->worker_pid(), worker_) << "the next run is on a new worker";
}

}  // namespace
}  // namespace orlix::testing
