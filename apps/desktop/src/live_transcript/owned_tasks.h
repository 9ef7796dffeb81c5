// The owner of every task a live-transcription manager spawns: it hands them to the manager's spawner and, at
// the manager's end, waits until each has returned, so no loop or provider start outlives the manager, its
// clock or its connector.
//   OwnedTasks tasks(pool_spawner);
//   LiveTask::spawn(tasks.spawner(), [](std::stop_token stop) { ... });
//   tasks.wait_all();   // every task handed in so far has returned (or was dropped unrun)
// A task the underlying spawner drops unrun counts as returned once it is destroyed. Safe from any thread;
// wait_all() must not be called from one of the owned tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "live_transcript/start_race.h"

namespace orlix::live_transcript {

class OwnedTasks {
 public:
  explicit OwnedTasks(BlockingSpawner spawn);
  // Waits for every task (wait_all()).
  ~OwnedTasks();
  OwnedTasks(const OwnedTasks&) = delete;
  OwnedTasks& operator=(const OwnedTasks&) = delete;

  // A spawner that runs each task on the underlying one and counts it until it has returned.
  BlockingSpawner spawner() const;
  void wait_all() const;

 private:
  struct Count {
    std::mutex mu;
    std::condition_variable none_left;
    std::size_t running = 0;  // guarded by mu
  };
  BlockingSpawner spawn_;
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace orlix::live_transcript
