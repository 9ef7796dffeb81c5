// Starts speech workers from one thread of its own that lives as long as the spawner. A worker's death signal
// (PR_SET_PDEATHSIG) fires when the thread that started it ends, not the process: started from a pool thread,
// a worker would die whenever the pool let that thread go.
//   WorkerSpawner spawner;
//   auto process = spawner.start(program, stop);
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "orlix/core/expected.h"
#include "worker_process.h"

namespace orlix::stt::worker {

class WorkerSpawner {
 public:
  WorkerSpawner();
  ~WorkerSpawner();  // a worker started for a caller that gave up is ended here or by the thread's end
  WorkerSpawner(const WorkerSpawner&) = delete;
  WorkerSpawner& operator=(const WorkerSpawner&) = delete;

  using Started = Expected<std::unique_ptr<WorkerProcess>, std::string>;
  // Starts `program` on the spawner's thread (WorkerProcess::start and its errors); nothing when `stop` was
  // requested first. One caller at a time.
  std::optional<Started> start(const std::filesystem::path& program, std::stop_token stop);

 private:
  void serve(std::stop_token stop);

  std::mutex mu_;
  std::condition_variable_any changed_;
  std::optional<std::filesystem::path> asked_;
  std::optional<Started> started_;
  std::jthread thread_;
};

}  // namespace orlix::stt::worker
