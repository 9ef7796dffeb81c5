#include "live_transcript/owned_tasks.h"

#include <functional>
#include <utility>

namespace orlix::live_transcript {
namespace {

// Counts one task from its hand-over until it is destroyed: after it ran, or unrun by a spawner that drops it.
template <class Count>
class CountedTask {
 public:
  CountedTask(std::shared_ptr<Count> count, std::function<void()> task)
      : count_(std::move(count)), task_(std::move(task)) {
    std::lock_guard lock(count_->mu);
    ++count_->running;
  }
  CountedTask(CountedTask&& other) noexcept = default;
  CountedTask& operator=(CountedTask&&) = delete;
  ~CountedTask() {
    if (!count_) return;  // moved from
    task_ = nullptr;      // what the task holds goes before the owner hears it has ended
    std::lock_guard lock(count_->mu);
    if (--count_->running == 0) count_->none_left.notify_all();
  }

  void operator()() {
    if (task_) std::exchange(task_, nullptr)();
  }

 private:
  std::shared_ptr<Count> count_;
  std::function<void()> task_;
};

}  // namespace

OwnedTasks::OwnedTasks(BlockingSpawner spawn) : spawn_(std::move(spawn)) {}

OwnedTasks::~OwnedTasks() { wait_all(); }

BlockingSpawner OwnedTasks::spawner() const {
  return [spawn = spawn_, count = count_](std::function<void()> task) {
    // std::function needs a copyable target; the counted task is shared and counted once.
    auto counted = std::make_shared<CountedTask<Count>>(count, std::move(task));
    spawn([counted]() mutable {
      (*counted)();
      counted.reset();
    });
  };
}

void OwnedTasks::wait_all() const {
  std::unique_lock lock(count_->mu);
  count_->none_left.wait(lock, [&] { return count_->running == 0; });
}

}  // namespace orlix::live_transcript
