// The shared runtime of the application core: a task pool on which commands and short background work run,
// a separate blocking pool for work that waits on the system (keychain, clipboard, model loading, file
// ciphering, permission prompts) or lives long (background loops), and one timer thread.
//   Runtime rt;
//   rt.spawn([] { ... });                                        // detached; nobody waits for it
//   rt.run_blocking([call] { call.answer(ask_user()); });          // answers from the blocking pool
//   auto granted = rt.spawn_blocking([] { return ask_user(); });  // std::future<bool>, for start-up work
//   rt.spawn_after(std::chrono::milliseconds(400), [] { ... });   // runs on the task pool when due
// Tasks that block for long must go to the blocking pool, or they hold a worker of the task pool. Long-lived
// loops wait through clock() and stop_token(), which end their waits when the runtime shuts down.
// All member functions are safe from any thread, tasks included. Work handed in after shutdown began, and
// queued work that has not started by then, is dropped without running (a dropped spawn_blocking makes its
// future fail with std::future_error, broken promise).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlix/core/steady_clock.h"

namespace orlix::app {

struct RuntimeOptions {
  std::size_t workers = 0;                // threads of the task pool; 0 means one per core, at least 2
  std::size_t max_blocking_threads = 64;  // the blocking pool grows on demand up to this many threads
};

class Runtime {
 public:
  using Task = std::function<void()>;

  explicit Runtime(RuntimeOptions options = {});
  // Shuts down (see shutdown()) and joins every thread.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Queues `task` on the task pool.
  void spawn(Task task);

  // Queues `task` on the task pool once `delay` has passed.
  void spawn_after(time::SteadyClock::duration delay, Task task);

  // Runs `task` on the blocking pool and forgets it: the task reports its own outcome (a command answers its
  // call from there). Dropped unrun once shutdown has begun.
  void run_blocking(Task task) { submit_blocking(std::move(task)); }

  // Runs `fn` on the blocking pool; the future carries its result or the exception it threw.
  template <class F>
  auto spawn_blocking(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto job = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto future = job->get_future();
    submit_blocking([job] { (*job)(); });
    return future;
  }

  // The monotonic clock of the runtime; its sleeps return false as soon as shutdown begins.
  time::SteadyClock& clock() { return clock_; }
  // Requested to stop when shutdown begins; long waits of tasks should honour it.
  std::stop_token stop_token() const { return stop_.get_token(); }

  // Stops taking work, drops queued work and pending timers, wakes sleepers, and waits for running tasks to
  // return. Idempotent. Must not be called from a task of this runtime.
  void shutdown();

 private:
  class Clock : public time::SteadyClock {
   public:
    explicit Clock(Runtime& rt) : rt_(rt) {}
    time_point now() const override { return std::chrono::steady_clock::now(); }
    bool sleep_until(time_point deadline) override;
    bool sleep_until(time_point deadline, std::stop_token wake) override;

   private:
    Runtime& rt_;
  };

  void submit_blocking(Task task);
  void worker_loop();
  void blocking_loop();
  void timer_loop();

  Clock clock_{*this};
  std::stop_source stop_;

  std::mutex mu_;
  std::condition_variable_any work_ready_;
  std::condition_variable_any blocking_ready_;
  std::condition_variable_any timers_changed_;
  std::condition_variable_any sleepers_;
  std::deque<Task> tasks_;                                     // guarded by mu_
  std::deque<Task> blocking_tasks_;                            // guarded by mu_
  std::multimap<time::SteadyClock::time_point, Task> timers_;        // guarded by mu_
  std::size_t idle_blocking_threads_ = 0;                      // guarded by mu_
  std::size_t max_blocking_threads_;
  bool stopped_ = false;                                       // guarded by mu_

  std::vector<std::thread> workers_;
  std::vector<std::thread> blocking_threads_;  // guarded by mu_ while running; joined at shutdown
  std::thread timer_thread_;
  std::once_flag shutdown_once_;
};

}  // namespace orlix::app
