/*
 * Runs speech recognition in a separate worker process behind the runtime and model-handle
 * interfaces. A load takes the worker's turn, makes sure a process runs with the wanted model in
 * it, and hands back a handle that remembers the runtime and the path. A recognition through that
 * handle takes the turn again and repeats the check, so a worker lost or stopped in between is
 * started and loaded anew. One turn covers a whole load or run, which keeps requests from
 * overlapping on the worker's pipes.
 */
#include "orlix/stt/whisper/whisper_worker_runtime.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "orlix/core/log.h"
#include "worker_process.h"
#include "worker_protocol.h"
#include "worker_spawner.h"

namespace orlix::stt {

namespace {

using worker::ExchangeEnd;
using worker::FrameKind;

constexpr std::string_view kWorkerRuntimeLogTarget = "orlix_stt::whisper";

// What a run stopped by its stop answers: no segments, a failure code; the engine reads the stop itself.
RecognitionRun stopped_run() { return RecognitionRun{.return_code = -1}; }
RecognitionRun lost_run() { return RecognitionRun{.lost = true}; }

// Has to be owned by a shared_ptr, as both factory functions below arrange: load_model calls
// shared_from_this(), which throws on an object no shared_ptr owns.
class WorkerRuntime final : public WhisperWorkerRuntime, public std::enable_shared_from_this<WorkerRuntime> {
 public:
  explicit WorkerRuntime(std::filesystem::path program) : program_(std::move(program)) {}

  Expected<std::shared_ptr<WhisperModelHandle>, ModelLoadFailure> load_model(const std::filesystem::path& model_path,
                                                                             std::stop_token stop) override;
  RecognitionRun recognize(const std::filesystem::path& model_path, const RecognitionRequest& request);

  std::optional<pid_t> worker_pid() const override {
    // One load serves both the test and the result, since a turn's owner may set the pid back to 0
    // between two loads.
    const pid_t pid = pid_.load();
    if (pid == 0) return std::nullopt;
    return pid;
  }

 private:
  // The one worker's turn: taken under the caller's stop, given back when it ends.
  class Turn {
   public:
    Turn(WorkerRuntime& runtime, const std::stop_token& stop) : runtime_(runtime) {
      std::unique_lock lock(runtime_.mu_);
      // The wait returns what the predicate last said, so a free worker is taken even when the
      // stop is already requested; the later steps look at the stop themselves. False means the
      // stop came while another owner was still busy.
      taken_ = runtime_.idle_.wait(lock, stop, [&] { return !runtime_.busy_; });
      if (taken_) runtime_.busy_ = true;
    }
    ~Turn() {
      if (!taken_) return;
      std::lock_guard lock(runtime_.mu_);
      runtime_.busy_ = false;
      runtime_.idle_.notify_one();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool taken() const { return taken_; }

   private:
    WorkerRuntime& runtime_;
    bool taken_ = false;
  };

  Expected<void, ModelLoadFailure> ready_with(const std::filesystem::path& model_path, const std::stop_token& stop);
  void end_worker();

  const std::filesystem::path program_;
  worker::WorkerSpawner spawner_;
  std::mutex mu_;
  std::condition_variable_any idle_;
  bool busy_ = false;
  // Held by the turn's owner only.
  std::unique_ptr<worker::WorkerProcess> process_;
  // The model the worker is known to hold; empty when there is no worker or its last load failed.
  std::optional<std::filesystem::path> loaded_;
  std::atomic<pid_t> pid_{0};
};

class WorkerModel final : public WhisperModelHandle {
 public:
  WorkerModel(std::shared_ptr<WorkerRuntime> runtime, std::filesystem::path model_path)
      : runtime_(std::move(runtime)), model_path_(std::move(model_path)) {}
  RecognitionRun recognize(const RecognitionRequest& request) override {
    return runtime_->recognize(model_path_, request);
  }

 private:
  std::shared_ptr<WorkerRuntime> runtime_;
  std::filesystem::path model_path_;
};

void WorkerRuntime::end_worker() {
  // Destroying the process kills and reaps it if that has not happened yet. The three fields
  // change together: a path left in loaded_ would make ready_with skip the load for the next
  // worker.
  process_.reset();
  loaded_.reset();
  pid_.store(0);
}

// The worker running with `model_path` loaded: a worker found ended since the last call is replaced, and the
// model is loaded when the worker holds another or none.
Expected<void, ModelLoadFailure> WorkerRuntime::ready_with(const std::filesystem::path& model_path,
                                                           const std::stop_token& stop) {
  if (process_ && process_->ended()) {
    log::info(kWorkerRuntimeLogTarget, "The speech worker {} ended while idle; starting a new one", process_->pid());
    end_worker();
  }
  if (!process_) {
    auto started = spawner_.start(program_, stop);
    if (!started) return ModelLoadFailure{.name = "stopped"};
    if (!*started) return ModelLoadFailure{.name = started->error()};
    process_ = std::move(**started);
    pid_.store(process_->pid());
    log::info(kWorkerRuntimeLogTarget, "Started the speech worker {}", process_->pid());
  }
  if (loaded_ == model_path) return {};

  auto exchanged = process_->exchange(FrameKind::Load, worker::encode_load(model_path.native()), FrameKind::Loaded, stop);
  if (exchanged.end != ExchangeEnd::Answered) {
    const bool stopped = exchanged.end == ExchangeEnd::Stopped;
    end_worker();
    if (stopped) return ModelLoadFailure{.name = "stopped"};
    return ModelLoadFailure{.name = std::move(exchanged.why), .lost = true};
  }
  auto answer = worker::decode_loaded(exchanged.payload);
  if (!answer) {
    end_worker();
    return ModelLoadFailure{.name = "the worker answered garbage: " + answer.error(), .lost = true};
  }
  if (*answer) {
    // The worker drops its old model before it tries the new one. With A loaded and B refused it
    // holds neither, and a kept A here would send the next recognition for A to a worker without a
    // model.
    loaded_.reset();
    return ModelLoadFailure{.name = std::move(**answer)};
  }
  loaded_ = model_path;
  return {};
}

Expected<std::shared_ptr<WhisperModelHandle>, ModelLoadFailure> WorkerRuntime::load_model(
    const std::filesystem::path& model_path, std::stop_token stop) {
  Turn turn(*this, stop);
  if (!turn.taken()) return ModelLoadFailure{.name = "stopped"};
  if (auto ready = ready_with(model_path, stop); !ready) return ready.error();
  return std::shared_ptr<WhisperModelHandle>(std::make_shared<WorkerModel>(shared_from_this(), model_path));
}

RecognitionRun WorkerRuntime::recognize(const std::filesystem::path& model_path, const RecognitionRequest& request) {
  const std::stop_token& stop = request.stop;
  Turn turn(*this, stop);
  if (!turn.taken()) return stopped_run();
  const std::string payload = worker::encode_recognize(request);
  // Checked before the worker is touched: the worker ends its loop on a frame over the bound, and
  // this way the loaded model survives an oversized recording.
  if (payload.size() > worker::kMaxRecognizePayload) {
    log::warn(kWorkerRuntimeLogTarget, "A recording of {} samples is too long for the speech worker", request.samples.size());
    return RecognitionRun{.return_code = -1};
  }
  if (auto ready = ready_with(model_path, stop); !ready) {
    // Whatever failed, a requested stop takes precedence, so the caller does not see a lost worker
    // after its own stop.
    if (stop.stop_requested()) return stopped_run();
    log::warn(kWorkerRuntimeLogTarget, "The speech worker could not take the model again: {}", ready.error().name);
    return lost_run();
  }
  auto exchanged = process_->exchange(FrameKind::Recognize, payload, FrameKind::Recognized, stop);
  if (exchanged.end == ExchangeEnd::Stopped) {
    log::info(kWorkerRuntimeLogTarget, "Ended the speech worker {} for a stop", process_->pid());
    end_worker();
    return stopped_run();
  }
  if (exchanged.end == ExchangeEnd::Lost) {
    log::warn(kWorkerRuntimeLogTarget, "The speech worker {} was lost during a run: {}", process_->pid(), exchanged.why);
    end_worker();
    return lost_run();
  }
  // An answer can have a correct header and still fail here; exchange has not killed the worker in
  // that case, so end_worker() does.
  auto run = worker::decode_recognized(exchanged.payload);
  if (!run) {
    log::warn(kWorkerRuntimeLogTarget, "The speech worker {} answered garbage: {}", process_->pid(), run.error());
    end_worker();
    return lost_run();
  }
  return std::move(*run);
}

}  // namespace

std::shared_ptr<WhisperWorkerRuntime> whisper_worker_runtime(std::filesystem::path program) {
  return std::make_shared<WorkerRuntime>(std::move(program));
}

std::shared_ptr<WhisperRuntime> whisper_worker_runtime() {
  // One runtime for the whole application, built at the first call; callers of this overload share
  // its single worker and take turns.
  static const auto runtime = std::make_shared<WorkerRuntime>(worker_program_beside_executable());
  return runtime;
}

std::filesystem::path worker_program_beside_executable() {
  std::error_code ec;
  // The link names the running executable whatever the current directory is: /opt/app/bin/orlix
  // gives /opt/app/bin/orlix-stt-worker. With `ec` a failed read does not throw.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path() / "orlix-stt-worker";
}

}  // namespace orlix::stt
