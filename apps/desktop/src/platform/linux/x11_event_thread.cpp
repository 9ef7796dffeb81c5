#include "platform/linux/x11_event_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace orlix::platform::linux_desktop {

Result<std::unique_ptr<X11EventThread>> X11EventThread::start(int x_fd, Loop loop) {
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return error::Error::service_unavailable(std::string("eventfd: ") + std::strerror(errno));
  std::unique_ptr<X11EventThread> thread(new X11EventThread(x_fd, wake_fd, std::move(loop)));
  std::promise<void> started;
  X11EventThread* raw = thread.get();
  raw->thread_ = std::thread([raw, &started] {
    raw->thread_id_ = std::this_thread::get_id();
    started.set_value();
    raw->run();
  });
  started.get_future().wait();
  return thread;
}

X11EventThread::X11EventThread(int x_fd, int wake_fd, Loop loop)
    : x_fd_(x_fd), wake_fd_(wake_fd), loop_(std::move(loop)) {}

X11EventThread::~X11EventThread() {
  stop();
  ::close(wake_fd_);
}

void X11EventThread::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

void X11EventThread::post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  wake();
}

void X11EventThread::wake() {
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

void X11EventThread::run() {
  if (loop_.on_start) loop_.on_start();
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mu_);
      if (stopping_) break;
      batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    if (loop_.drain) loop_.drain();
    pollfd fds[2] = {{x_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int timeout_ms = loop_.poll_timeout_ms ? loop_.poll_timeout_ms() : -1;
    if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wake_fd_, &count, sizeof count);
    }
  }
  if (loop_.on_stop) loop_.on_stop();
}

}  // namespace orlix::platform::linux_desktop
