// The hybrid engine over an in-memory recogniser and a scripted cloud engine: routing, cloud retries with their
// waits on the injected clock, the local fallback, one model load for concurrent runs, and the languages.
#include "orlix/stt/hybrid/hybrid_engine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/stt/testing/fake_cloud_engine.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"

namespace orlix::stt {
namespace {

using error::Error;
using stt::testing::FakeCloudEngine;
using stt::testing::FakeWhisperRuntime;

// Holds the fakes and hands them to each engine, so a test can script them beforehand and read
// their counters afterwards.
class HybridEngineTest : public ::testing::Test {
 protected:
  HybridEngineTest() {
    // The file must exist, since creation refuses a model path with nothing there. Its content is
    // no real model, which is enough because the fake runtime does the loading.
    orlix::testing::write_file(model_, "model");
    // A wait on this clock moves it forward instead of blocking, so the retry tests take no real
    // time yet can measure how long the engine waited.
    clock_.set_auto_advance(true);
  }

  // 16 samples make one millisecond at 16000 Hz, so 3000 ms gives 48000 samples. The duration is
  // part of the file name: calls with different durations do not overwrite each other, while equal
  // ones reuse the same path.
  std::filesystem::path wav(std::uint64_t duration_ms) {
    const auto path = dir_.path() / ("a" + std::to_string(duration_ms) + ".wav");
    audio::testing::write_wav_file(path, {.sample_rate_hz = 16000},
                                   audio::testing::pcm16_bytes(std::vector<std::int16_t>(duration_ms * 16, 100)));
    return path;
  }
  // The factory returns the same cloud_ each time, so engines built in one test share its script
  // and counters. The lambda holds this and the clock is passed by address, so an engine must not
  // outlive the fixture.
  HybridEngineDeps deps() {
    return {.whisper_runtime = runtime_,
            .steady_clock = &clock_,
            .cloud_engine_factory = [this](const std::string&, const TranscriptionConfig&) { return cloud_; }};
  }
  // Without a model the path is passed as absent, which leaves the engine with no local route.
  // Creation can still succeed through the cloud engine.
  std::shared_ptr<HybridEngine> engine(HybridPolicy policy, bool with_model = true, std::string key = "key") {
    auto e = HybridEngine::create(with_model ? std::optional(model_) : std::nullopt, key, {}, policy, deps());
    EXPECT_TRUE(e) << e.error().to_string();
    return e ? *e : nullptr;
  }

  orlix::testing::TempDir dir_;
  // Must stay below dir_: members are initialised in the order of declaration, and this path is
  // built from the directory.
  std::filesystem::path model_ = dir_.path() / "ggml-base.bin";
  std::shared_ptr<FakeWhisperRuntime> runtime_ = std::make_shared<FakeWhisperRuntime>();
  std::shared_ptr<FakeCloudEngine> cloud_ = std::make_shared<FakeCloudEngine>();
  time::testing::ManualSteadyClock clock_;
};

TEST_F(HybridEngineTest, RoutesByPolicyAvailabilityAndDuration) {
  struct Case {
    const char* name;
    HybridPolicy policy;
    std::string key;
    bool cloud_available;
    std::optional<std::uint64_t> duration_ms;  // absent: a file whose header cannot be read
    const char* route;
  };
  const HybridPolicy prefer{.prefer_cloud = true};
  // Together the rows fix the order of the rules. local_only beats always_cloud, and a missing or
  // unavailable cloud engine means local whatever the policy asks. always_cloud ignores the length
  // of the audio, while prefer_cloud needs at least 3000 ms: 2000 stays local and 3000 goes to the
  // cloud. An unknown duration does not hold prefer_cloud back. With no flag set the run is local.
  const Case cases[] = {
      {"local_only", {.prefer_cloud = true, .local_only = true, .always_cloud = true}, "key", true, 5000, "local"},
      {"no cloud engine", {.always_cloud = true}, "", true, 5000, "local"},
      {"cloud unavailable", {.always_cloud = true}, "key", false, 5000, "local"},
      {"always_cloud with short audio", {.always_cloud = true}, "key", true, 2000, "cloud"},
      {"prefer_cloud below the minimum", prefer, "key", true, 2000, "local"},
      {"prefer_cloud at the minimum", prefer, "key", true, 3000, "cloud"},
      {"prefer_cloud with unknown duration", prefer, "key", true, std::nullopt, "cloud"},
      {"balanced profile", {}, "key", true, 5000, "local"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->set_available(c.cloud_available);
    auto e = engine(c.policy, true, c.key);
    std::filesystem::path path = c.duration_ms ? wav(*c.duration_ms) : dir_.path() / "unreadable.wav";
    if (!c.duration_ms) orlix::testing::write_file(path, "not a wav");
    // The rows share one fake and its counter keeps growing, so each row compares with the count
    // before its own run.
    const int cloud_before = cloud_->transcribes();
    auto out = e->transcribe(path, {});
    // Wrapped in a string_view to compare the characters; == on two const char* would compare
    // addresses.
    if (std::string_view(c.route) == "cloud") {
      ASSERT_TRUE(out) << out.error().to_string();
      EXPECT_TRUE(out->from_cloud);
      EXPECT_EQ(cloud_->transcribes(), cloud_before + 1);
    } else {
      EXPECT_EQ(cloud_->transcribes(), cloud_before);
      if (c.duration_ms) {
        ASSERT_TRUE(out) << out.error().to_string();
        EXPECT_FALSE(out->from_cloud);
      }
    }
  }
}

TEST_F(HybridEngineTest, UnreachableCloudWithoutModelIsNoEngine) {
  cloud_->set_available(false);
  // Creation succeeds because a cloud engine exists, even though it is unavailable. The lack of a
  // usable engine shows only when a run is asked for.
  auto e = engine({.always_cloud = true}, false);
  auto out = e->transcribe(wav(1000), {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Service not available: No transcription engine available");
  EXPECT_EQ(cloud_->transcribes(), 0);
}

TEST_F(HybridEngineTest, ThreeCloudFailuresWaitTwiceThenFallBackToLocal) {
  // One scripted error answers all three attempts, as the log lines below show.
  cloud_->script({Error::network("down")});
  auto e = engine({.always_cloud = true});
  log::testing::LogCapture logs("orlix_stt::hybrid");
  const auto start = clock_.now();
  auto out = e->transcribe(wav(1000), {});
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_FALSE(out->from_cloud);
  EXPECT_EQ(cloud_->transcribes(), 3);
  // The sum of the two waits, one before each retry. No wait follows the third failure; the run
  // goes straight on to the fallback.
  EXPECT_EQ(clock_.now() - start, std::chrono::seconds(4));
  // The whole list is compared, so order counts. The model is loaded last, once the cloud has been
  // given up, and not when the engine is created.
  EXPECT_EQ(logs.messages(), (std::vector<std::string>{
                                 "Using Gladia for transcription",
                                 "Gladia attempt 1 failed: Network error: down",
                                 "Gladia retry attempt 1",
                                 "Gladia attempt 2 failed: Network error: down",
                                 "Gladia retry attempt 2",
                                 "Gladia attempt 3 failed: Network error: down",
                                 "Gladia failed, checking for fallback: Network error: down",
                                 "Falling back to local Whisper",
                                 "Loading local Whisper model on demand: \"" + model_.string() + "\"",
                             }));
}

TEST_F(HybridEngineTest, ThreeCloudFailuresWithoutModelReturnTheLastError) {
  // Three different errors, so that the one returned can be recognised as the last.
  cloud_->script({Error::network("first"), Error::network("second"), Error::timeout("third")});
  auto e = engine({.always_cloud = true}, false);
  auto out = e->transcribe(wav(1000), {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Operation timed out: third");
  EXPECT_EQ(runtime_->loads(), 0);
}

TEST_F(HybridEngineTest, TwoLocalRunsAtOnceLoadTheModelOnce) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  int inside = 0;
  // Keeps a recognition inside the runtime until release is set, which lets the test look at the
  // engine while a run holds the permit. The counter tells how many recognitions have begun.
  runtime_->set_on_recognize([&] {
    std::unique_lock lock(mu);
    ++inside;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  auto e = *HybridEngine::whisper_only(model_, {}, deps());
  const auto path = wav(500);
  // std::launch::async is needed: a deferred task would start only at get(), and the wait for
  // inside below would never end.
  auto first = std::async(std::launch::async, [&] { return e->transcribe(path, {}); });
  {
    std::unique_lock lock(mu);
    // The second run may start only after the first is seen in the recogniser; otherwise either of
    // them could take the permit first.
    cv.wait(lock, [&] { return inside == 1; });
  }
  auto second = std::async(std::launch::async, [&] { return e->transcribe(path, {}); });
  // The second run waits for the permit: no second recognition starts while the first is held.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(inside, 1);
  {
    std::lock_guard lock(mu);
    // Set under the mutex, so the change cannot fall between a waiter's check and its sleep and be
    // missed. It stays true, so the second recognition passes through without stopping.
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  // Both runs recognised, yet the model loaded once: the second run found it already there.
  EXPECT_EQ(runtime_->loads(), 1);
  EXPECT_EQ(inside, 2);
}

// A stop ends a run that waits for the permit while another runs, and a run whose stop came while it ran answers
// stopped, not its transcript; the permit comes back either way and the next run transcribes.
TEST_F(HybridEngineTest, AStoppedRunAnswersStoppedAndTheNextRunTranscribes) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  bool inside = false;
  runtime_->set_on_recognize([&] {
    std::unique_lock lock(mu);
    inside = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  auto e = *HybridEngine::whisper_only(model_, {}, deps());
  const auto path = wav(500);
  // Each run has a source of its own, so the waiting run can be stopped while the other goes on.
  std::stop_source running_stop;
  std::stop_source waiting_stop;
  auto running = std::async(std::launch::async, [&] { return e->transcribe(path, running_stop.get_token()); });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return inside; });
  }
  // The runs enter through different methods on purpose, since both have to take the same permit.
  auto waiting = std::async(std::launch::async, [&] { return e->transcribe_file_local(path, waiting_stop.get_token()); });
  // There is no need to check that the run has reached the wait: a stop that comes before the run
  // begins gives the same answer.
  waiting_stop.request_stop();
  // It gives up while the first run still holds the permit.
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the wait for the permit went on";

  // Requested before release, so the stop is already there when the recogniser returns. The
  // recogniser itself finishes normally, and the run must still answer stopped.
  running_stop.request_stop();
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  auto gave_up = waiting.get();
  ASSERT_FALSE(gave_up);
  EXPECT_TRUE(is_local_run_stopped(gave_up.error())) << gave_up.error().to_string();
  auto stopped = running.get();
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(is_local_run_stopped(stopped.error())) << stopped.error().to_string();
  // Only the first run reached the recogniser; the one that gave up waiting never did.
  EXPECT_EQ(runtime_->requests().size(), 1u);

  // release is still true, so the recogniser no longer blocks. The load count stays at 1 because
  // the model loaded by the stopped run is kept.
  auto next = e->transcribe(path, {});
  ASSERT_TRUE(next) << next.error().to_string();
  EXPECT_EQ(next->text, "Hello world.");
  EXPECT_EQ(runtime_->loads(), 1);
}

// A run whose stop was requested before it began answers stopped without loading the model, whichever entry
// it came through.
TEST_F(HybridEngineTest, ARunStoppedBeforeItBeginsLoadsNoModel) {
  auto e = *HybridEngine::whisper_only(model_, {}, deps());
  const auto path = wav(500);
  std::stop_source stop;
  stop.request_stop();
  // Both runs are finished by the time the list is built, before the first check in the body.
  for (auto out : {e->transcribe(path, stop.get_token()), e->transcribe_file_local(path, stop.get_token())}) {
    ASSERT_FALSE(out);
    EXPECT_TRUE(is_local_run_stopped(out.error())) << out.error().to_string();
  }
  EXPECT_EQ(runtime_->loads(), 0);
  EXPECT_TRUE(runtime_->requests().empty());
}

TEST_F(HybridEngineTest, AFailedLoadIsRetriedByTheNextRun) {
  auto e = *HybridEngine::whisper_only(model_, {}, deps());
  // The error stays in force until it is cleared below.
  runtime_->set_load_error("InitError");
  auto failed = e->transcribe(wav(500), {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Audio error: Failed to load Whisper model: InitError");
  runtime_->set_load_error(std::nullopt);
  EXPECT_TRUE(e->transcribe(wav(500), {}));
  // Failed loads count too: one failure and one success. A failure is not remembered, so the next
  // run tries the load again.
  EXPECT_EQ(runtime_->loads(), 2);
}

TEST_F(HybridEngineTest, ARecogniserThatThrowsFailsTheRunAndFreesThePermit) {
  auto e = *HybridEngine::whisper_only(model_, {}, deps());
  // The exception must not leave transcribe_file_local; it comes back as an error that carries the
  // text of what().
  runtime_->set_on_recognize([] { throw std::runtime_error("worker crashed"); });
  auto out = e->transcribe_file_local(wav(500), {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Audio error: Whisper worker stopped unexpectedly: worker crashed");
  // The permit came back: the next run is not left waiting for it.
  runtime_->set_on_recognize(nullptr);
  // Had the permit been lost, this call would wait for it without end instead of failing.
  EXPECT_TRUE(e->transcribe_file_local(wav(500), {}));
}

TEST_F(HybridEngineTest, ForcedLocalNeverCallsTheCloud) {
  // The policy asks for the cloud each time, so only the forced entry can explain a local result.
  auto e = engine({.always_cloud = true});
  auto out = e->transcribe_file_local(wav(1000), {});
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->from_cloud);
  EXPECT_EQ(cloud_->transcribes(), 0);
  auto cloud_only = engine({.always_cloud = true}, false);
  // Without a model the forced entry refuses; it does not turn to the cloud, although a cloud
  // engine is there.
  auto refused = cloud_only->transcribe_file_local(wav(1000), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Service not available: Local Whisper fallback is unavailable");
  EXPECT_EQ(cloud_->transcribes(), 0);
}

TEST_F(HybridEngineTest, ConstructionNeedsAnEngine) {
  // A path to a file that does not exist counts as no model. create() reports only that both
  // engines are lacking, while whisper_only() below names the path.
  auto neither = HybridEngine::create(dir_.path() / "missing.bin", "", {}, {}, deps());
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.error().to_string(),
            "Configuration error: At least one transcription engine must be available");
  auto no_key = HybridEngine::gladia_only("", {}, deps());
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error().to_string(), "Configuration error: Gladia API key is required");
  auto no_model = HybridEngine::whisper_only(dir_.path() / "missing.bin", {}, deps());
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error().to_string(),
            "Not found: Whisper model not found: \"" + (dir_.path() / "missing.bin").string() + "\"");
  auto gladia = HybridEngine::gladia_only("key", {}, deps());
  ASSERT_TRUE(gladia);
  // gladia_only sets the policy itself, so short audio goes to the cloud as well.
  EXPECT_TRUE((*gladia)->policy().always_cloud);
  EXPECT_FALSE((*gladia)->policy().local_only);
}

TEST_F(HybridEngineTest, AvailabilityAndLanguagesFollowTheEngines) {
  // 43 made-up codes, a number that cannot be confused with the 99 of the local model. They are
  // returned although the cloud is unavailable: the list depends on which engines exist, not on
  // whether they can be reached.
  cloud_->set_languages(std::vector<std::string>(43, "xx"));
  cloud_->set_available(false);
  auto both = engine({});
  EXPECT_TRUE(both->is_available());
  EXPECT_EQ(cloud_->availability_checks(), 1);  // asked even though the model is there
  EXPECT_EQ(both->supported_languages().size(), 43u);

  auto local = *HybridEngine::whisper_only(model_, {}, deps());
  const auto codes = local->supported_languages();
  ASSERT_EQ(codes.size(), 99u);
  EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 3), (std::vector<std::string>{"en", "zh", "de"}));
  EXPECT_EQ(codes.back(), "su");

  // Built through the constructor, because create() refuses an engine with neither side.
  HybridEngine none(std::nullopt, nullptr, "", {}, {}, deps());
  EXPECT_TRUE(none.supported_languages().empty());
  EXPECT_FALSE(none.is_available());
  auto cloud_only = engine({}, false);
  // Without a model, availability is that of the cloud engine, which is switched off here.
  EXPECT_FALSE(cloud_only->is_available());
}

// Without a factory of its own, a key builds the cloud service's client.
TEST_F(HybridEngineTest, AKeyWithoutAFactoryBuildsTheGladiaEngine) {
  // cloud_engine_factory is left unset, so cloud_ plays no part in this test.
  HybridEngineDeps gladia_deps{.whisper_runtime = runtime_, .steady_clock = &clock_};
  auto cloud_only = HybridEngine::gladia_only("key", {}, gladia_deps);
  ASSERT_TRUE(cloud_only) << cloud_only.error().to_string();
  EXPECT_TRUE((*cloud_only)->has_cloud_engine());
  const auto codes = (*cloud_only)->supported_languages();
  // These codes come from the real client, not from the fake. Nothing is transcribed here; the
  // test asks only for the list.
  ASSERT_EQ(codes.size(), 43u);
  EXPECT_EQ(codes.back(), "zu");

  auto both = HybridEngine::create(model_, "key", {}, {}, gladia_deps);
  ASSERT_TRUE(both);
  EXPECT_TRUE((*both)->has_cloud_engine());
  auto keyless = HybridEngine::create(model_, "", {}, {}, gladia_deps);
  ASSERT_TRUE(keyless);
  EXPECT_FALSE((*keyless)->has_cloud_engine());
}

}  // namespace
}  // namespace orlix::stt
