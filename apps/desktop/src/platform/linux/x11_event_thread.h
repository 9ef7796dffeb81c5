// The one thread that owns an X connection: it waits on the connection and on a wake-up descriptor, runs the
// tasks other threads hand it, and lets its owner read the pending events. Xlib connections are not shared
// between threads here, so every request of a service goes through `call`.
//   auto thread = X11EventThread::start(x_fd, {.drain = ..., .poll_timeout_ms = ..., .on_stop = ...});
//   thread->call<bool>([&] { return ...on the X thread...; });
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "orlix/core/result.h"

namespace orlix::platform::linux_desktop {

class X11EventThread {
 public:
  struct Loop {
    std::function<void()> on_start;           // first thing on the thread (thread-local set-up)
    std::function<void()> drain;              // reads the events already pending, after each batch of tasks
    std::function<int()> poll_timeout_ms;     // -1 waits for the next event or task; empty means -1
    std::function<void()> on_stop;            // last thing on the thread, once stopping
  };

  // Starts the thread waiting on `x_fd`; fails as ServiceUnavailable when no wake-up descriptor can be made.
  static Result<std::unique_ptr<X11EventThread>> start(int x_fd, Loop loop);
  // Stops and joins, so the loop's callbacks never outlive their owner when it is destroyed first.
  ~X11EventThread();
  X11EventThread(const X11EventThread&) = delete;
  X11EventThread& operator=(const X11EventThread&) = delete;

  // Runs `task` on the thread and waits for its result; inline when already there (a handler calling back).
  template <class T>
  T call(std::function<T()> task) {
    if (std::this_thread::get_id() == thread_id_) return task();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post([task = std::move(task), promise] { promise->set_value(task()); });
    return future.get();
  }

  // Ends the loop and joins; idempotent.
  void stop();

 private:
  X11EventThread(int x_fd, int wake_fd, Loop loop);
  void post(std::function<void()> task);
  void wake();
  void run();

  const int x_fd_;
  const int wake_fd_;
  const Loop loop_;
  std::mutex mu_;  // guards tasks_ and stopping_
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace orlix::platform::linux_desktop
