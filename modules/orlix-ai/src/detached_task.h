// Language-model calls block their thread, so work that must run beside the caller (chunks cleaned side by
// side, a cleanup call raced against a deadline) runs on a thread of its own that nobody joins: a caller that
// stops waiting simply drops its interest, and the task runs to its end with the copies it was given.
//   auto task = start_detached_task<std::string>([client, prompt] { return client->generate_text(prompt); });
//   Result<std::string> text = task->wait();
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "orlix/core/error.h"
#include "orlix/core/result.h"

namespace orlix::ai {

// The result of one detached task, shared by the task and whoever waits for it. Safe from any thread.
template <class T>
class DetachedTaskOutcome {
 public:
  // Stores the result (the first one only) and wakes every waiter. The stop request is made under the lock,
  // so that a waiter woken by it always finds the result.
  void set(Result<T> result) {
    {
      std::lock_guard lock(mu_);
      if (result_) return;
      result_.emplace(std::move(result));
      finished_.request_stop();
    }
    changed_.notify_all();
  }

  // Blocks until the task has ended; returns its result.
  Result<T> wait() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return result_.has_value(); });
    return *result_;
  }

  // The result when the task has ended, else nothing.
  std::optional<Result<T>> result_if_finished() const {
    std::lock_guard lock(mu_);
    return result_;
  }

  // Requested once the task has ended, for waits that also watch a clock.
  std::stop_token finished() const { return finished_.get_token(); }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::optional<Result<T>> result_;
  std::stop_source finished_;
};

// The error of a task that ended without a result.
inline error::Error task_join_error(std::string_view what) {
  return error::Error::ai_processing(fmt::format("Task join error: {}", what));
}

// Runs `work` (returning Result<T>) on a new detached thread. The work's captures are released before the
// result is published, so once a waiter has the result the task holds nothing of the caller's. An exception
// escaping the work, or a thread that cannot be started, ends the task with the "Task join error: {}" error.
template <class T, class Work>
std::shared_ptr<DetachedTaskOutcome<T>> start_detached_task(Work work) {
  auto outcome = std::make_shared<DetachedTaskOutcome<T>>();
  try {
    std::thread([outcome, work = std::optional<Work>(std::move(work))]() mutable {
      std::optional<Result<T>> result;
      try {
        result.emplace((*work)());
      } catch (const std::exception& e) {
        result.emplace(task_join_error(e.what()));
      } catch (...) {
        result.emplace(task_join_error("the task ended by an unknown exception"));
      }
      work.reset();
      outcome->set(std::move(*result));
    }).detach();
  } catch (const std::system_error& e) {
    outcome->set(task_join_error(e.what()));
  }
  return outcome;
}

}  // namespace orlix::ai
