// A local transcription on the recognition library and the random-weight test model, stopped while it runs: by
// the core's end, or by a cancel of the call that waits for it. The run is long (the spoken fixture said over and
// over, many seconds of decoding), so a core that waited for it would end far later than the bound checked here;
// the library's own abort check ends it within a second, and the recording stays pending with its whole WAV.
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

#include "dictation/dictation_app_test.h"
#include "dictation/stop_test_clock.h"
#include "orlix/audio/testing/wav_samples.h"
#include "orlix/core/testing/on_cores.h"
#include "orlix/stt/whisper/whisper_library_runtime.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

// The library's runtime, telling when a recognition begins, so that the test stops a run that is under way.
class AnnouncingRuntime final : public stt::WhisperRuntime {
 public:
  Expected<std::shared_ptr<stt::WhisperModelHandle>, std::string> load_model(
      const std::filesystem::path& model_path) override {
    auto model = stt::whisper_library_runtime()->load_model(model_path);
    if (!model) return model.error();
    return std::shared_ptr<stt::WhisperModelHandle>(std::make_shared<Model>(std::move(*model), began_));
  }
  // True once a recognition has begun; waits up to 30 s for one.
  bool run_began() const { return began_->seen.wait_for(30s) == std::future_status::ready; }

 private:
  struct Began {
    std::promise<void> promise;
    std::shared_future<void> seen = promise.get_future().share();
    std::once_flag once;
  };
  class Model final : public stt::WhisperModelHandle {
   public:
    Model(std::shared_ptr<stt::WhisperModelHandle> library, std::shared_ptr<Began> began)
        : library_(std::move(library)), began_(std::move(began)) {}
    stt::RecognitionRun recognize(const stt::RecognitionRequest& request) override {
      std::call_once(began_->once, [this] { began_->promise.set_value(); });
      return library_->recognize(request);
    }

   private:
    std::shared_ptr<stt::WhisperModelHandle> library_;
    std::shared_ptr<Began> began_;
  };
  std::shared_ptr<Began> began_ = std::make_shared<Began>();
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

}  // namespace
}  // namespace orlix::testing
