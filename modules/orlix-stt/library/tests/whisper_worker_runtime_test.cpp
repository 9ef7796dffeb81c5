// The speech library in its worker process: it answers what the library answers in this process; a stop ends the
// worker at once, during a model's load as during a pass of the model, and a worker that ends by itself or
// answers garbage is a lost recogniser, killed and reaped, with the next call on a new worker. Stand-in workers
// are small shell scripts that answer what a test needs.
#include "orlix/stt/whisper/whisper_worker_runtime.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <stop_token>
#include <string>

#include "orlix/core/testing/on_cores.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/stt/whisper/wav_16k.h"
#include "orlix/stt/whisper/whisper_engine.h"
#include "orlix/stt/testing/worker_watch.h"
#include "orlix/stt/whisper/whisper_library_runtime.h"
#include "speech_fixture.h"

namespace orlix::stt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kWorker = ORLIX_STT_WORKER_PATH;
const std::filesystem::path kBaseModel = ORLIX_TEST_WHISPER_BASE_MODEL_PATH;

// A generous bound on "at once": a stop kills the worker and reaps it, however long the pass it was in. In this
// process one pass of the base-size model takes about 4 s of one quiet core, and many times that on a crowded one.
constexpr auto kWorkerStop = 2s;
// How long a test waits for a worker to reach the state it checks.
constexpr auto kPatience = 60s;

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::optional<pid_t> wait_for_worker(const WhisperWorkerRuntime& runtime) {
  std::optional<pid_t> pid;
  stt::testing::within(kPatience, [&] { return (pid = runtime.worker_pid()).has_value(); });
  return pid;
}

class WhisperWorkerRun : public ::testing::Test {
 protected:
  // A stand-in worker: a shell script that writes its pid beside itself, then runs `body`.
  std::filesystem::path script(const std::string& body) {
    const auto path = dir_.path() / "worker.sh";
    orlix::testing::write_file(path, "#!/bin/sh\necho $$ > \"" + pid_file().string() + "\"\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::filesystem::path pid_file() const { return dir_.path() / "pid"; }
  pid_t script_pid() const { return static_cast<pid_t>(std::stol(orlix::testing::read_file(pid_file()))); }

  // The worker runs the model on one thread, as copies of these tests on a crowded machine share its cores.
  orlix::testing::OnOneCore one_core_;
  orlix::testing::TempDir dir_;
  std::shared_ptr<WhisperWorkerRuntime> runtime_ = whisper_worker_runtime(kWorker);
};

TEST_F(WhisperWorkerRun, TheWorkerAnswersWhatTheLibraryAnswersInThisProcess) {
  auto wav = read_wav_16k_mono(stt::testing::kSpeech);
  ASSERT_TRUE(wav) << wav.error().to_string();
  const RecognitionRequest request{.samples = wav->samples, .language = "auto", .token_timestamps = true};
  auto here = whisper_library_runtime()->load_model(stt::testing::kModel, {});
  ASSERT_TRUE(here) << here.error().name;
  auto there = runtime_->load_model(stt::testing::kModel, {});
  ASSERT_TRUE(there) << there.error().name;
  const RecognitionRun expected = (*here)->recognize(request);
  const RecognitionRun got = (*there)->recognize(request);

  ASSERT_EQ(got.return_code, 0);
  EXPECT_FALSE(got.lost);
  EXPECT_EQ(got.language, expected.language);
  ASSERT_EQ(got.segments.size(), expected.segments.size());
  ASSERT_FALSE(got.segments.empty());
  for (std::size_t i = 0; i < got.segments.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.segments[i].text, expected.segments[i].text);
    EXPECT_EQ(got.segments[i].t0, expected.segments[i].t0);
    EXPECT_EQ(got.segments[i].t1, expected.segments[i].t1);
  }
  // The same worker, its model kept, serves the next run; the library's refusal of a file is its own name.
  const auto pid = runtime_->worker_pid();
  EXPECT_EQ((*there)->recognize(request).segments.size(), expected.segments.size());
  EXPECT_EQ(runtime_->worker_pid(), pid);
  const auto not_a_model = dir_.path() / "ggml-base.bin";
  orlix::testing::write_file(not_a_model, "this is not a speech model");
  auto refused = runtime_->load_model(not_a_model, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().name, "InitError");
  EXPECT_FALSE(refused.error().lost);
  EXPECT_EQ(runtime_->worker_pid(), pid);
  EXPECT_EQ((*there)->recognize(request).segments.size(), expected.segments.size()) << "the model is loaded again";
}

// Killed from outside in the middle of a run (the kernel's memory killer, a crash): the engine answers its
// lost-recogniser error and the next run, on a new worker, transcribes.
TEST_F(WhisperWorkerRun, AWorkerKilledDuringARunIsLostAndTheNextRunStartsANewOne) {
  auto engine = WhisperEngine::create(runtime_, stt::testing::kModel, {.language = "en"});
  ASSERT_TRUE(engine) << engine.error().to_string();
  const auto pid = runtime_->worker_pid();
  ASSERT_TRUE(pid);
  const long idle = stt::testing::cpu_ticks(*pid);
  const std::vector<float> speech = stt::testing::repeated_speech(120);
  auto run = std::async(std::launch::async, [&] { return (*engine)->transcribe_samples(speech, {}); });
  ASSERT_TRUE(stt::testing::computed(*pid, idle + 20, kPatience));
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  ASSERT_EQ(run.wait_for(kPatience), std::future_status::ready);
  auto lost = run.get();
  ASSERT_FALSE(lost);
  EXPECT_TRUE(is_local_model_lost(lost.error())) << lost.error().to_string();
  EXPECT_TRUE(gone(*pid)) << "the lost worker was reaped";
  EXPECT_EQ(runtime_->worker_pid(), std::nullopt);

  auto next = (*engine)->transcribe_file_blocking(stt::testing::kSpeech, {});
  ASSERT_TRUE(next) << next.error().to_string();
  EXPECT_NE(runtime_->worker_pid(), pid);
}

// A worker that ended between two calls (its model loaded, nothing asked of it) is replaced without a word.
TEST_F(WhisperWorkerRun, AWorkerFoundEndedWhileIdleIsStartedAnewSilently) {
  auto model = runtime_->load_model(stt::testing::kModel, {});
  ASSERT_TRUE(model) << model.error().name;
  const auto pid = runtime_->worker_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  // Its end, seen without reaping it: the runtime reaps it.
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(*pid), &ended, WEXITED | WNOWAIT), 0);

  auto wav = read_wav_16k_mono(stt::testing::kSpeech);
  ASSERT_TRUE(wav) << wav.error().to_string();
  const RecognitionRun run = (*model)->recognize({.samples = wav->samples, .language = "en"});
  EXPECT_FALSE(run.lost);
  EXPECT_EQ(run.return_code, 0);
  EXPECT_TRUE(gone(*pid));
  EXPECT_NE(runtime_->worker_pid(), pid);
}

// The stop of a load or a run of a model of real size kills the worker in the middle of the library's work:
// its load, the language detection's pass, the first encoder pass. The next call starts a new worker.
TEST_F(WhisperWorkerRun, AStopEndsTheBaseSizeModelsLoadOrPassAtOnce) {
  const std::vector<float> speech = stt::testing::repeated_speech(40);
  const struct {
    const char* name;
    std::optional<std::string> language;  // absent: the stop falls in the load
  } cases[] = {{"the load", std::nullopt}, {"the language detection", "auto"}, {"the first encoder pass", "en"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source stop;
    std::future<bool> stopped;
    pid_t pid = 0;
    if (!c.language) {
      stopped = std::async(std::launch::async, [&] {
        auto engine = WhisperEngine::create(runtime_, kBaseModel, {}, stop.get_token());
        return !engine && is_local_run_stopped(engine.error());
      });
      auto started = wait_for_worker(*runtime_);
      ASSERT_TRUE(started);
      pid = *started;
      ASSERT_TRUE(stt::testing::has_read(pid, 16u << 20, kPatience)) << "the load never began";
    } else {
      auto engine = WhisperEngine::create(runtime_, kBaseModel, {.language = *c.language});
      ASSERT_TRUE(engine) << engine.error().to_string();
      pid = *runtime_->worker_pid();
      const long idle = stt::testing::cpu_ticks(pid);
      stopped = std::async(std::launch::async, [&, engine = *engine] {
        auto out = engine->transcribe_samples(speech, stop.get_token());
        return !out && is_local_run_stopped(out.error());
      });
      // A second into the run: past the spectrogram, inside the first pass of the encoder.
      ASSERT_TRUE(stt::testing::computed(pid, idle + 100, kPatience)) << "the run never began";
    }
    const auto asked = Clock::now();
    stop.request_stop();
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    EXPECT_LT(Clock::now() - asked, kWorkerStop);
    EXPECT_TRUE(stopped.get());
    EXPECT_TRUE(gone(pid)) << "the stopped worker was reaped";
    EXPECT_EQ(runtime_->worker_pid(), std::nullopt);
  }
  auto engine = WhisperEngine::create(runtime_, stt::testing::kModel, {});
  ASSERT_TRUE(engine) << engine.error().to_string();
  auto next = (*engine)->transcribe_file_blocking(stt::testing::kSpeech, {});
  EXPECT_TRUE(next) << next.error().to_string();
}

// Whatever a worker answers that is not the frame due, or however it ends, the call answers lost, and the
// worker is killed and reaped: nothing of it stays behind. The scripts that answer garbage end by themselves
// seconds later, so a client that took the garbage for a frame fails the check instead of waiting on.
TEST_F(WhisperWorkerRun, AWorkerThatAnswersGarbageOrEndsIsLostKilledAndReaped) {
  const struct {
    const char* name;
    std::string body;
    std::string why;
  } cases[] = {
      {"another kind of frame", R"(printf '\001\000\000\000\000\000\000\000'; exec sleep 5)",
       "the worker answered garbage: a frame of kind 1 where 3 was due"},
      {"a frame over its bound", R"(printf '\003\000\000\000\001\000\001\000'; exec sleep 5)",
       "the worker answered garbage: a frame of 65537 bytes"},
      {"a malformed answer", R"(printf '\003\000\000\000\001\000\000\000\007'; exec sleep 5)",
       "the worker answered garbage: a load answer that is neither loaded nor failed"},
      {"a frame cut short", R"(printf '\003\000\000\000\010\000\000\000\001')", "the worker exited with code 0"},
      {"an exit at once", "exit 3", "the worker exited with code 3"},
      {"a crash", "kill -SEGV $$", "the worker ended by signal 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(pid_file());
    const auto runtime = whisper_worker_runtime(script(c.body));
    auto model = runtime->load_model(stt::testing::kModel, {});
    ASSERT_FALSE(model);
    EXPECT_TRUE(model.error().lost);
    EXPECT_EQ(model.error().name, c.why);
    EXPECT_EQ(runtime->worker_pid(), std::nullopt);
    EXPECT_TRUE(gone(script_pid()));
  }
}

// A worker that never answers (for half a minute): the stop kills it at once, the wait never spins, and the
// runtime's end kills the one it holds.
TEST_F(WhisperWorkerRun, AStopOrTheRuntimesEndKillsASilentWorker) {
  auto runtime = whisper_worker_runtime(script("exec sleep 30"));
  std::stop_source stop;
  auto load = std::async(std::launch::async, [&] { return runtime->load_model(stt::testing::kModel, stop.get_token()); });
  auto pid = wait_for_worker(*runtime);
  ASSERT_TRUE(pid);
  const auto asked = Clock::now();
  stop.request_stop();
  ASSERT_EQ(load.wait_for(kPatience), std::future_status::ready);
  EXPECT_LT(Clock::now() - asked, kWorkerStop);
  EXPECT_FALSE(load.get().error().lost);
  EXPECT_TRUE(gone(*pid));

  // A loaded worker ends with its runtime.
  runtime = whisper_worker_runtime(kWorker);
  ASSERT_TRUE(runtime->load_model(stt::testing::kModel, {}));
  pid = runtime->worker_pid();
  ASSERT_TRUE(pid);
  runtime.reset();
  EXPECT_TRUE(gone(*pid));

  auto missing = whisper_worker_runtime(dir_.path() / "absent")->load_model(stt::testing::kModel, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().name, "cannot start " + (dir_.path() / "absent").string() + ": No such file or directory");
  EXPECT_FALSE(missing.error().lost);
}

}  // namespace
}  // namespace orlix::stt
