// The handle of one task of a live session (a forwarder, a reader, a writer...): a loop on the blocking pool
// that ends at its next wait once aborted, because every wait of the loop honours the task's stop token.
// Aborting never blocks; a task blocked on a socket also needs the socket closed.
//   LiveTask forwarder = LiveTask::spawn(spawner, [frames](std::stop_token stop) { ...loop... });
//   forwarder.abort();
// Safe from any thread. Copies share the task.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "live_transcript/start_race.h"

namespace orlix::live_transcript {

class LiveTask {
 public:
  // A handle of no task: aborting it does nothing and it counts as finished.
  LiveTask() = default;
  // Runs `body` on `spawn` with the task's stop token. A body that throws counts as returned; the exception
  // goes on to the spawner's thread.
  static LiveTask spawn(const BlockingSpawner& spawn, std::function<void(std::stop_token)> body);

  // Asks the task to stop at its next wait.
  void abort() {
    if (state_) state_->stop.request_stop();
  }
  bool finished() const;
  // Requested once the body has returned (already requested for a handle of no task), for a wait that must
  // also honour other wake-ups and a clock's deadline. Never requested for a task the pool dropped unrun.
  std::stop_token ended() const;
  // Blocks until the body has returned. Must not be called for a task the pool dropped unrun.
  void join() const;

 private:
  struct State {
    std::stop_source stop;
    mutable std::mutex mu;
    std::condition_variable done_cv;
    bool done = false;  // guarded by mu
    std::stop_source ended;  // requested once done is set
  };
  std::shared_ptr<State> state_;
};

}  // namespace orlix::live_transcript
