// One running speech worker as the application holds it: the child's pid and the application's ends of its two
// pipes (both close-on-exec, so no other child the application starts inherits them). Each exchange writes one
// request frame and reads one answer frame, waiting in poll() on the pipe and on a wake-up of the request's stop,
// never spinning. A stop during an exchange kills the worker (SIGKILL) and reaps it at once, whatever it is
// computing; so does an answer that is not a well-formed frame of the kind due. Not safe for concurrent use:
// its owner runs one exchange at a time.
//   auto process = WorkerProcess::start("/usr/lib/orlix/orlix-stt-worker");
//   auto got = (*process)->exchange(FrameKind::Load, encode_load(path), FrameKind::Loaded, stop);
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/expected.h"
#include "worker_protocol.h"

namespace orlix::stt::worker {

enum class ExchangeEnd {
  Answered,  // `payload` holds the answer's payload
  Stopped,   // the stop was requested: the worker was killed and reaped
  Lost,      // the worker ended, or answered garbage and was killed: `why` says which
};

struct Exchange {
  ExchangeEnd end = ExchangeEnd::Lost;
  std::string payload;
  std::string why;
};

class WorkerProcess {
 public:
  // Starts `program --parent {this process's pid}` with standard error inherited. Fails with "cannot start
  // {program}: {reason}". The worker's death signal follows the calling thread: call it from a thread that lives
  // as long as the worker should.
  static Expected<std::unique_ptr<WorkerProcess>, std::string> start(const std::filesystem::path& program);
  // Closes the worker's input, kills it and reaps it.
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  Exchange exchange(FrameKind request, std::string_view payload, FrameKind answer, std::stop_token stop);

  // True once the worker has ended (it is reaped then); never blocks.
  bool ended();
  pid_t pid() const { return pid_; }

  WorkerProcess(pid_t pid, int to_worker, int from_worker);

 private:
  enum class Wait { Ready, Stopped, Failed };
  Wait wait_for(int fd, short events, int wake_fd);
  Exchange lose(std::string why);
  std::string how_it_ended();
  void kill_and_reap();

  pid_t pid_;
  int to_worker_;
  int from_worker_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace orlix::stt::worker
