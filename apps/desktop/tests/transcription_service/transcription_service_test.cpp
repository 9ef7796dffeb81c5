// The batch transcription service over an in-memory recogniser and a scripted cloud engine: route labels, the
// missing-recording check that comes before any lock or engine call, and forced local runs.
#include "transcription_service/transcription_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/runtime.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/stt/testing/fake_cloud_engine.h"
#include "orlix/stt/testing/fake_gladia.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"
#include "test_support.h"

namespace orlix::transcription {
namespace {

// Each test builds a service with try_new from a small set of options and the fixture's
// dependencies, calls it on a real WAV file on disk, then reads the answer and the fakes'
// counters. Those counters are the proof of the route: a model load means the local engine ran, a
// transcribe call means the cloud engine did. The options alone decide which engines exist, so a
// test picks its route by giving a key, a model path, both or neither. The temporary directory and
// the fakes belong to the fixture, so each test starts with counters at zero.
class TranscriptionServiceTest : public ::testing::Test {
 protected:
  // The paths are set by the member initialisers, which run before this body, so both files can be
  // written here. 16000 samples at 16000 Hz make a recording of one second.
  TranscriptionServiceTest() {
    orlix::testing::write_file(model_, "model");
    audio::testing::write_wav_file(wav_, {.sample_rate_hz = 16000},
                                   audio::testing::pcm16_bytes(std::vector<std::int16_t>(16000, 10)));
  }
  // The service gets the same shared fakes the fixture holds, so a test can ask them afterwards
  // what was called. The factory ignores the key and the config, and it captures this, so a
  // service must not outlive the fixture.
  stt::HybridEngineDeps deps() {
    return {.whisper_runtime = runtime_,
            .cloud_engine_factory = [this](const std::string&, const stt::TranscriptionConfig&) { return cloud_; }};
  }

  // Declared first because the initialisers of the two paths below read it; moving it under them
  // would use a directory not yet constructed.
  orlix::testing::TempDir dir_;
  std::filesystem::path model_ = dir_.path() / "ggml-base.bin";
  std::filesystem::path wav_ = dir_.path() / "rec.wav";
  std::shared_ptr<stt::testing::FakeWhisperRuntime> runtime_ = std::make_shared<stt::testing::FakeWhisperRuntime>();
  std::shared_ptr<stt::testing::FakeCloudEngine> cloud_ = std::make_shared<stt::testing::FakeCloudEngine>();
};

TEST_F(TranscriptionServiceTest, RouteLabelsFollowTheCredentials) {
  struct Case {
    std::optional<std::string> key, model;
    const char* label;
  };
  // The four rows are every combination of the two optional values, so a key with a model gives
  // the hybrid label and a key alone the direct one.
  const Case cases[] = {{"k", "m", "hybrid_gladia_whisper"}, {"k", std::nullopt, "direct_gladia"},
                        {std::nullopt, "m", "local_whisper"}, {std::nullopt, std::nullopt, "unavailable"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(route_label({.gladia_api_key = c.key, .whisper_model_path = c.model}), c.label);
  }
  // The capture has to be in place before try_new: the caller gets only a null pointer, and the
  // reason is found in the log alone.
  log::testing::LogCapture logs("orlix_desktop::transcription_service");
  EXPECT_EQ(TranscriptionService::try_new({}, deps()), nullptr);
  EXPECT_TRUE(logs.has("Transcription service unavailable: Configuration error: Either Gladia API key or Whisper "
                       "model path must be provided"));
}

TEST_F(TranscriptionServiceTest, AMissingRecordingFailsBeforeTheEngine) {
  auto service = TranscriptionService::try_new({.whisper_model_path = model_.string()}, deps());
  ASSERT_NE(service, nullptr);
  const std::filesystem::path missing = dir_.path() / "gone.wav";
  // The length of 2 is given because a plain C string would end at the NUL. The path becomes
  // "rec.wav", NUL, "x": read as a C string it would name the existing recording, so it must be
  // refused as a whole.
  const std::filesystem::path with_nul = wav_.string() + std::string("\0x", 2);
  for (const auto& path : {missing, with_nul}) {
    SCOPED_TRACE(path.string());
    auto out = service->transcribe_file(path, {});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().to_string(), "IO error: Recording file not found: " + path.string());
    auto local = service->transcribe_recording_local(path, {});
    ASSERT_FALSE(local);
    EXPECT_EQ(local.error().to_string(), "IO error: Recording file not found: " + path.string());
  }
  // Two paths through two entry points make four refused calls, and none of them loaded the model.
  EXPECT_EQ(runtime_->loads(), 0);
}

TEST_F(TranscriptionServiceTest, ForcedLocalWithoutAModelNeverReachesTheCloud) {
  auto service = TranscriptionService::try_new({.gladia_api_key = "key"}, deps());
  ASSERT_NE(service, nullptr);
  // The recording exists, so the refusal comes from the absent model and not from the file check.
  auto out = service->transcribe_recording_local(wav_, {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Service not available: Local Whisper fallback is unavailable");
  EXPECT_EQ(cloud_->transcribes(), 0);
}

TEST_F(TranscriptionServiceTest, BalancedLocalConfigTranscribesLocallyAndLogsTheRoute) {
  auto service = TranscriptionService::try_new({.whisper_model_path = model_.string(), .quality_level = 1}, deps());
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->has_local_model());
  log::testing::LogCapture logs("orlix_desktop::transcription_service");
  auto out = service->transcribe_file(wav_, {});
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->text, "Hello world.");
  // The 12 chars are the length of "Hello world.", counting the space and the full stop.
  EXPECT_TRUE(logs.has("Transcription complete: 12 chars, 1 segments, provider: WhisperLocal stt.mode=batch "
                       "stt.path=whisper_local"));
}

// Without a factory of its own the engine talks to the cloud service itself, here the loopback stand-in.
TEST_F(TranscriptionServiceTest, AKeyWithoutAModelTranscribesWithTheCloudService) {
  stt::testing::FakeGladia gladia;
  // The first poll answers that the job is still running, so the result arrives only if the
  // service polls again.
  gladia.script_poll({stt::testing::FakeGladia::status_reply("processing"),
                      stt::testing::FakeGladia::done_reply(
                          R"({"transcription":{"full_transcript":"ignored","languages":["fr"],"utterances":[)"
                          R"({"start":0.0,"end":1.5,"text":"Bonjour.","speaker":0,"confidence":0.9},)"
                          R"({"start":1.5,"end":4.0,"text":"Salut !","speaker":1,"confidence":0.7}]},)"
                          R"("metadata":{"audio_duration":4.0}})")});
  // Set before the service is built and kept until the test ends, so it covers both the
  // construction and the call.
  orlix::testing::ScopedEnv base_url("ORLIX_GLADIA_BASE_URL", gladia.base_url());
  // The service is given a pointer to this clock, so it is declared before the service and
  // destroyed after it.
  time::testing::ManualSteadyClock steady;
  steady.set_auto_advance(true);
  const auto four_seconds = dir_.path() / "meeting.wav";
  audio::testing::write_wav_file(four_seconds, {.sample_rate_hz = 16000},
                                 audio::testing::pcm16_bytes(std::vector<std::int16_t>(64000, 10)));

  auto service = TranscriptionService::try_new({.gladia_api_key = "key", .maximum_quality = true, .quality_level = 2},
                                               {.whisper_runtime = runtime_, .steady_clock = &steady});
  ASSERT_NE(service, nullptr);
  auto out = service->transcribe_file(four_seconds, {});
  ASSERT_TRUE(out) << out.error().to_string();
  // The text is put together from the utterances with their speaker numbers, a blank line between
  // them; the full_transcript value "ignored" does not appear.
  EXPECT_EQ(out->text, "Speaker 0: Bonjour.\n\nSpeaker 1: Salut !");
  EXPECT_TRUE(out->from_cloud);
  EXPECT_EQ(out->language, "fr");
  EXPECT_EQ(out->duration_ms, 4000u);
  const auto uploads = gladia.requests_to(stt::testing::FakeGladia::kUploadPath);
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_NE(uploads[0].form_part("audio"), nullptr);
  // A WAV header of 44 bytes and 2 bytes for each of the 64000 samples: 128044 bytes, the size of
  // the whole file.
  EXPECT_EQ(uploads[0].form_part("audio")->content.size(), 44u + 2 * 64000);
  const auto jobs = gladia.requests_to(stt::testing::FakeGladia::kPreRecordedPath);
  ASSERT_EQ(jobs.size(), 1u);
  // This is a search in the raw body, so the order of the keys and the lack of spaces count as
  // well.
  EXPECT_NE(jobs[0].body.find(R"("diarization":true,"diarization_config":{"min_speakers":1,"max_speakers":10})"),
            std::string::npos) << jobs[0].body;
  EXPECT_EQ(runtime_->loads(), 0);
}

// Local runs are one at a time, and the callers of a busy pool wait for the permit. With every thread of a
// pool of N transcribing and one more call queued, no run may need a further thread of that pool: all N + 1
// answer.
TEST_F(TranscriptionServiceTest, LocalTranscriptionsFillingTheBlockingPoolAllAnswer) {
  constexpr int kThreads = 3;
  auto service = TranscriptionService::try_new({.whisper_model_path = model_.string()}, deps());
  ASSERT_NE(service, nullptr);
  // Created after the service and so destroyed before it, because the queued calls hold the
  // service by reference.
  app::Runtime runtime({.workers = 1, .max_blocking_threads = kThreads});
  std::vector<app::PoolFuture<Result<stt::TranscriptionOutput>>> calls;
  // The <= is deliberate: i runs from 0 to 3, four calls for three threads, which leaves one
  // waiting in the queue.
  for (int i = 0; i <= kThreads; ++i) {
    calls.push_back(runtime.spawn_blocking([&] { return service->transcribe_file(wav_, {}); }));
  }
  for (auto& call : calls) {
    // The limited wait turns a deadlock into a failed test; get() on its own would hang the whole
    // run.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a transcription never answered";
    auto out = call.get();
    EXPECT_TRUE(out) << out.error().to_string();
  }
  // The four runs share one loaded model.
  EXPECT_EQ(runtime_->loads(), 1);
}

}  // namespace
}  // namespace orlix::transcription
