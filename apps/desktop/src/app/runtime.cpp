#include "app/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::app {
namespace {

// The runtime whose blocking pool owns the current thread; null on every other thread.
thread_local const Runtime* blocking_pool_of_this_thread = nullptr;
// Where the task running on the current thread came from; null outside a task of a runtime.
thread_local const std::source_location* task_of_this_thread = nullptr;

#ifndef NDEBUG
// Only a debug build checks the runtime's use for faults and reports them.
std::string describe(const std::source_location& where) {
  return fmt::format("{}:{} ({})", where.file_name(), where.line(), where.function_name());
}

// Logs a fault of a debug build and writes it to stderr too, which a test's output always shows.
void report_fault(const std::string& report) {
  log::error(kAppTarget, "{}", report);
  std::fprintf(stderr, "%s\n", report.c_str());
}
#endif

// Logs what escaped a task. A debug build, as the tests run, reports it as a fault of its own, on stderr too:
// a test that captures no log still shows that a task failed.
void report_escaped(const std::string& report) {
#ifndef NDEBUG
  report_fault(report);
#else
  log::error(kAppTarget, "{}", report);
#endif
}

// Runs `task` and logs what escapes it: the exception would otherwise end the process from the pool's thread,
// and every other task with it.
void run_containing(const Runtime::Task& task, const std::source_location& where) {
  try {
    task();
  } catch (const std::exception& e) {
    report_escaped(fmt::format("A task from {}:{} failed: {}", where.file_name(), where.line(), e.what()));
  } catch (...) {
    report_escaped(
        fmt::format("A task from {}:{} failed with an unknown exception", where.file_name(), where.line()));
  }
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : max_workers_(options.workers != 0 ? options.workers : std::max(2u, std::thread::hardware_concurrency())),
      max_blocking_threads_(std::max<std::size_t>(1, options.max_blocking_threads)),
      shutdown_report_after_(options.shutdown_report_after) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(Task task, Where where) {
  std::lock_guard lock(mu_);
  if (stopped_) return;
  tasks_.push_back({std::move(task), where});
  wake_worker_locked();
}

void Runtime::wake_worker_locked() {
  // Idle workers that have not yet taken queued work are already spoken for.
  if (idle_workers_ < tasks_.size() && workers_.size() < max_workers_) {
    workers_.emplace_back([this] { worker_loop(); });
  } else {
    work_ready_.notify_one();
  }
}

void Runtime::spawn_after(time::SteadyClock::duration delay, Task task, Where where) {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    timers_.emplace(std::chrono::steady_clock::now() + delay, Job{std::move(task), where});
    if (!timer_thread_.joinable()) timer_thread_ = std::thread([this] { timer_loop(); });
  }
  timers_changed_.notify_one();
}

void Runtime::submit_blocking(Job job) {
  std::lock_guard lock(mu_);
  if (stopped_) return;
  blocking_tasks_.push_back(std::move(job));
  // Idle threads that have not yet taken queued work are already spoken for.
  if (idle_blocking_threads_ < blocking_tasks_.size() && blocking_threads_.size() < max_blocking_threads_) {
    blocking_threads_.emplace_back([this] { blocking_loop(); });
  } else {
    blocking_ready_.notify_one();
  }
}

void Runtime::spawn_dedicated(Task task, Where where) {
  std::vector<std::thread> finished;
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    for (auto it = dedicated_threads_.begin(); it != dedicated_threads_.end();) {
      if (!it->finished) {
        ++it;
        continue;
      }
      finished.push_back(std::move(it->thread));
      it = dedicated_threads_.erase(it);
    }
    auto& slot = dedicated_threads_.emplace_back();
    slot.thread = std::thread([this, &slot, job = Job{std::move(task), where}]() mutable {
      std::unique_lock lock(mu_);
      run_job(std::move(job), lock);
      slot.finished = true;
    });
  }
  for (auto& t : finished) t.join();
}

bool Runtime::on_blocking_pool() const { return blocking_pool_of_this_thread == this; }

void Runtime::check_wait_outside_blocking_pool(std::string_view what) const {
#ifndef NDEBUG
  if (!on_blocking_pool()) return;
  const std::string report = fmt::format(
      "{}: a task of the blocking pool waits on work queued to its own pool, which hangs once every thread of "
      "the pool waits so",
      what);
  report_fault(report);  // stderr too: the log may not reach a terminal before the abort
  std::abort();
#else
  (void)what;
#endif
}

void Runtime::worker_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_workers_;
    work_ready_.wait(lock, [&] { return stopped_ || !tasks_.empty(); });
    --idle_workers_;
    if (stopped_) return;
    Job job = std::move(tasks_.front());
    tasks_.pop_front();
    run_job(std::move(job), lock);
  }
}

void Runtime::run_job(Job job, std::unique_lock<std::mutex>& lock) {
  const auto running = running_.insert(running_.end(), job.where);
  lock.unlock();
  task_of_this_thread = &job.where;
  run_containing(job.run, job.where);
  job.run = nullptr;  // captured state is released outside the lock
  task_of_this_thread = nullptr;
  lock.lock();
  running_.erase(running);
  if (stopped_) job_ended_.notify_all();
}

void Runtime::blocking_loop() {
  blocking_pool_of_this_thread = this;
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_blocking_threads_;
    blocking_ready_.wait(lock, [&] { return stopped_ || !blocking_tasks_.empty(); });
    --idle_blocking_threads_;
    if (stopped_) return;
    Job job = std::move(blocking_tasks_.front());
    blocking_tasks_.pop_front();
    run_job(std::move(job), lock);
  }
}

void Runtime::timer_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (stopped_) return;
    if (timers_.empty()) {
      timers_changed_.wait(lock);
      continue;
    }
    const auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      timers_changed_.wait_until(lock, due);
      continue;
    }
    tasks_.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
    wake_worker_locked();
  }
}

bool Runtime::Clock::sleep_until(time_point deadline) {
#ifndef NDEBUG
  const auto length = deadline - std::chrono::steady_clock::now();
  if (rt_.on_blocking_pool() && length > kLongBlockingSleep) {
    report_fault(fmt::format(
        "a task of the blocking pool sleeps {}ms to wait for a time, holding a thread of the pool (task from {})",
        std::chrono::duration_cast<std::chrono::milliseconds>(length).count(),
        task_of_this_thread != nullptr ? describe(*task_of_this_thread) : "an unknown place"));
  }
#endif
  std::unique_lock lock(rt_.mu_);
  while (!rt_.stopped_ && std::chrono::steady_clock::now() < deadline) rt_.sleepers_.wait_until(lock, deadline);
  return !rt_.stopped_;
}

bool Runtime::Clock::sleep_until(time_point deadline, std::stop_token wake) {
  std::unique_lock lock(rt_.mu_);
  while (!rt_.stopped_ && !wake.stop_requested() && std::chrono::steady_clock::now() < deadline) {
    // The predicate ends the wait at shutdown's notify: without it the wait would go on until `wake` or the
    // deadline, however long that is.
    rt_.sleepers_.wait_until(lock, wake, deadline, [this] { return rt_.stopped_; });
  }
  return !rt_.stopped_ && std::chrono::steady_clock::now() >= deadline;
}

void Runtime::shutdown() {
  std::call_once(shutdown_once_, [this] {
    std::deque<Job> dropped_tasks;
    std::deque<Job> dropped_blocking;
    std::multimap<time::SteadyClock::time_point, Job> dropped_timers;
    std::vector<std::thread> workers;
    std::vector<std::thread> blocking;
    std::thread timer;
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
      // No pool thread or timer thread starts from here on (stopped_).
      workers.swap(workers_);
      timer.swap(timer_thread_);
      dropped_tasks.swap(tasks_);
      dropped_blocking.swap(blocking_tasks_);
      dropped_timers.swap(timers_);
    }
    stop_.request_stop();
    work_ready_.notify_all();
    blocking_ready_.notify_all();
    timers_changed_.notify_all();
    sleepers_.notify_all();
    // Dropped work is destroyed outside the lock: its destructors may answer callers or spawn (ignored now).
    dropped_tasks.clear();
    dropped_blocking.clear();
    dropped_timers.clear();
    report_tasks_still_running();
    for (auto& t : workers) t.join();
    if (timer.joinable()) timer.join();
    {
      std::lock_guard lock(mu_);
      blocking.swap(blocking_threads_);
    }
    for (auto& t : blocking) t.join();
    // No dedicated thread starts from here on (stopped_), and none is erased but by spawn_dedicated.
    std::list<DedicatedThread> dedicated;
    {
      std::lock_guard lock(mu_);
      dedicated.swap(dedicated_threads_);
    }
    for (auto& d : dedicated) d.thread.join();
  });
}

void Runtime::report_tasks_still_running() {
#ifndef NDEBUG
  std::unique_lock lock(mu_);
  if (job_ended_.wait_for(lock, shutdown_report_after_, [&] { return running_.empty(); })) return;
  std::string names;
  for (const auto& where : running_) names += fmt::format("\n  a task from {}", describe(where));
  const std::size_t count = running_.size();
  lock.unlock();
  report_fault(fmt::format("{} task(s) still running {}ms after the runtime began to shut down; each waits without "
                           "the runtime's stop token:{}",
                           count, shutdown_report_after_.count(), names));
#endif
}

}  // namespace orlix::app
