#include "worker_spawner.h"

#include <utility>

namespace orlix::stt::worker {

WorkerSpawner::WorkerSpawner() : thread_([this](std::stop_token stop) { serve(std::move(stop)); }) {}

WorkerSpawner::~WorkerSpawner() {
  thread_.request_stop();
  thread_.join();
}

void WorkerSpawner::serve(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (changed_.wait(lock, stop, [&] { return asked_.has_value(); })) {
    const std::filesystem::path program = std::move(*asked_);
    asked_.reset();
    lock.unlock();
    Started started = WorkerProcess::start(program);
    lock.lock();
    started_ = std::move(started);
    changed_.notify_all();
  }
}

std::optional<WorkerSpawner::Started> WorkerSpawner::start(const std::filesystem::path& program, std::stop_token stop) {
  std::unique_lock lock(mu_);
  started_.reset();
  asked_ = program;
  changed_.notify_all();
  if (!changed_.wait(lock, stop, [&] { return started_.has_value(); })) {
    // Given up: a request not yet taken is withdrawn; a worker started meanwhile is ended with the next start
    // or with the spawner.
    asked_.reset();
    return std::nullopt;
  }
  // A worker that a caller who gave up left behind serves this one: the request is not started again.
  asked_.reset();
  std::optional<Started> got = std::move(started_);
  started_.reset();
  return got;
}

}  // namespace orlix::stt::worker
