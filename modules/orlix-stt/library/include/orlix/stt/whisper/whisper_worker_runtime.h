// The speech library in a worker process of our own (orlix-stt-worker, installed beside the application): the
// product's WhisperRuntime. The library's compute cannot be interrupted inside one of its passes, which last
// seconds with a model of real size; a worker can be ended at once. The first load starts the worker, which then
// keeps its model loaded for the next runs. A stop during a load or a run kills the worker (SIGKILL) and reaps it:
// the call answers stopped within a second, and the next one starts a new worker. A worker that ends by itself
// during a call (a crash in the library, the kernel's memory killer) or answers garbage makes that call answer
// lost (ModelLoadFailure::lost, RecognitionRun::lost), and the application carries on; one found ended between
// calls is started anew without a word. No worker outlives the application: a worker ends when its input
// closes, and its death signal fires when the runtime's spawning thread ends. Calls take turns on the one
// worker, each waiting for its turn under its own stop. Safe from any thread.
//   auto engine = WhisperEngine::create(stt::whisper_worker_runtime(), model_path, config, stop);
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt {

class WhisperWorkerRuntime : public WhisperRuntime {
 public:
  // The worker running now, if any: for tests that end it from outside.
  virtual std::optional<pid_t> worker_pid() const = 0;
};

// A runtime over the worker executable `program`. A program that cannot be started fails every load with
// "cannot start {program}: {reason}".
std::shared_ptr<WhisperWorkerRuntime> whisper_worker_runtime(std::filesystem::path program);

// The process-wide runtime over the orlix-stt-worker beside the running executable (/proc/self/exe).
std::shared_ptr<WhisperRuntime> whisper_worker_runtime();

// "orlix-stt-worker" in the folder of the running executable.
std::filesystem::path worker_program_beside_executable();

}  // namespace orlix::stt
