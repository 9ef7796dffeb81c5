// The shared runtime of the application core: a task pool on which commands and short background work run,
// a separate blocking pool for work that waits on the system (keychain, clipboard, model loading, file
// ciphering, permission prompts) or lives long (a live session's loops), and one timer thread. A loop that
// sleeps between passes runs on a thread of its own (spawn_dedicated), holding no thread of the pool.
//   Runtime rt;
//   rt.spawn([] { ... });                                        // detached; nobody waits for it
//   rt.run_blocking([call] { call.answer(ask_user()); });          // answers from the blocking pool
//   auto granted = rt.spawn_blocking([] { return ask_user(); });  // PoolFuture<bool>, for start-up work
//   rt.spawn_after(std::chrono::milliseconds(400), [] { ... });   // runs on the task pool when due
//   rt.spawn_dedicated([] { ... });                               // a thread of its own, outside both pools
// Tasks that block for long must go to the blocking pool, or they hold a worker of the task pool. Long-lived
// loops wait through clock() and stop_token(), which end their waits when the runtime shuts down.
// A task of the blocking pool never waits on work queued to that same pool: once every thread of the bounded
// pool waits so, nothing is left to run the work and the pool hangs. Such a task runs the work itself, or hands
// it to spawn_dedicated(); a debug build reports a PoolFuture waited on from the blocking pool and aborts.
// Every task is named by the place that handed it in. A debug build also reports (without aborting) a task of
// the blocking pool that sleeps on clock() for longer than kLongBlockingSleep to wait for a time, and every task
// still running a while after shutdown began (RuntimeOptions): such a task waits without the stop token.
// All member functions are safe from any thread, tasks included. Work handed in after shutdown began, and
// queued work that has not started by then, is dropped without running (a dropped spawn_blocking makes its
// future fail with std::future_error, broken promise).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <source_location>
#include <stop_token>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlix/core/steady_clock.h"

namespace orlix::app {

// A blocking-pool sleep on clock() longer than this, with no wake-up but shutdown, is reported in a debug build.
inline constexpr std::chrono::seconds kLongBlockingSleep{1};

struct RuntimeOptions {
  std::size_t workers = 0;                // most threads of the task pool; 0 means one per core, at least 2
  std::size_t max_blocking_threads = 64;  // the blocking pool grows on demand up to this many threads
  // A task still running this long after shutdown began is reported in a debug build.
  std::chrono::milliseconds shutdown_report_after{1000};
};

class Runtime;

// The result of work handed to the blocking pool: std::future's get(), wait() and wait_for(), which report (in
// a debug build) a wait from a thread of that same pool.
template <class R>
class PoolFuture {
 public:
  PoolFuture(std::future<R> future, const Runtime& runtime) : future_(std::move(future)), runtime_(&runtime) {}

  R get();
  void wait() const;
  template <class Rep, class Period>
  std::future_status wait_for(const std::chrono::duration<Rep, Period>& limit) const;
  bool valid() const { return future_.valid(); }

 private:
  std::future<R> future_;
  const Runtime* runtime_;
};

class Runtime {
 public:
  using Task = std::function<void()>;
  using Where = std::source_location;

  explicit Runtime(RuntimeOptions options = {});
  // Shuts down (see shutdown()) and joins every thread.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Queues `task` on the task pool.
  void spawn(Task task, Where where = Where::current());

  // Queues `task` on the task pool once `delay` has passed.
  void spawn_after(time::SteadyClock::duration delay, Task task, Where where = Where::current());

  // Runs `task` on the blocking pool and forgets it: the task reports its own outcome (a command answers its
  // call from there). Dropped unrun once shutdown has begun.
  void run_blocking(Task task, Where where = Where::current()) { submit_blocking({std::move(task), where}); }

  // Runs `fn` on the blocking pool; the future carries its result or the exception it threw. Never wait on it
  // from a task of the blocking pool (see the top of this file).
  template <class F>
  auto spawn_blocking(F&& fn, Where where = Where::current()) -> PoolFuture<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto job = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto future = job->get_future();
    submit_blocking({[job] { (*job)(); }, where});
    return PoolFuture<R>(std::move(future), *this);
  }

  // Runs `task` on a new thread of its own, outside both pools and their limits: for work that a task of a
  // pool waits on. The thread is joined at shutdown; dropped unrun once shutdown has begun.
  void spawn_dedicated(Task task, Where where = Where::current());

  // True on a thread of this runtime's blocking pool.
  bool on_blocking_pool() const;
  // In a debug build, reports and aborts when called on a thread of this runtime's blocking pool: the caller is
  // about to wait on work queued to that pool. `what` names the wait. Does nothing in a release build.
  void check_wait_outside_blocking_pool(std::string_view what) const;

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

  // A task and the place that handed it in, which names it in reports.
  struct Job {
    Task run;
    Where where;
  };

  struct DedicatedThread {
    std::thread thread;
    bool finished = false;  // guarded by mu_
  };

  void submit_blocking(Job job);
  // Runs `job` on the calling thread of this runtime, counted among the running tasks while it runs.
  void run_job(Job job, std::unique_lock<std::mutex>& lock);
  // Waits up to shutdown_report_after_ for every running task to return and reports, naming them, those that
  // did not (a debug build only).
  void report_tasks_still_running();
  // Hands the newest queued task to an idle worker, or to a new one while the pool is below its size.
  void wake_worker_locked();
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
  std::condition_variable_any job_ended_;
  std::deque<Job> tasks_;                                      // guarded by mu_
  std::deque<Job> blocking_tasks_;                             // guarded by mu_
  std::multimap<time::SteadyClock::time_point, Job> timers_;   // guarded by mu_
  std::list<Where> running_;                                   // guarded by mu_; where each running task came from
  std::size_t idle_workers_ = 0;                               // guarded by mu_
  std::size_t max_workers_;
  std::size_t idle_blocking_threads_ = 0;                      // guarded by mu_
  std::size_t max_blocking_threads_;
  std::chrono::milliseconds shutdown_report_after_;
  bool stopped_ = false;                                       // guarded by mu_

  // Both pools and the timer thread start their threads when work first needs them, so a process that runs
  // little (a single command) starts few.
  std::vector<std::thread> workers_;           // guarded by mu_ while running; joined at shutdown
  std::vector<std::thread> blocking_threads_;  // guarded by mu_ while running; joined at shutdown
  std::list<DedicatedThread> dedicated_threads_;  // guarded by mu_; finished ones are joined by the next spawn
  std::thread timer_thread_;                   // guarded by mu_ while running; joined at shutdown
  std::once_flag shutdown_once_;
};

template <class R>
R PoolFuture<R>::get() {
  runtime_->check_wait_outside_blocking_pool("PoolFuture::get");
  return future_.get();
}

template <class R>
void PoolFuture<R>::wait() const {
  runtime_->check_wait_outside_blocking_pool("PoolFuture::wait");
  future_.wait();
}

template <class R>
template <class Rep, class Period>
std::future_status PoolFuture<R>::wait_for(const std::chrono::duration<Rep, Period>& limit) const {
  runtime_->check_wait_outside_blocking_pool("PoolFuture::wait_for");
  return future_.wait_for(limit);
}

}  // namespace orlix::app
