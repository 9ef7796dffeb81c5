// A bounded multi-producer, single-consumer queue between threads: producers send values in order, the
// consumer receives them in that order; close() ends it once the queue is drained.
//   auto ch = std::make_shared<Channel<Command>>(512);
//   ch->try_send(cmd);                        // false when full or closed; never blocks
//   while (auto cmd = ch->receive(stop)) run(*cmd);
// A sender that waits for room on a clock of its own registers on room_changes() before its try_send and
// sleeps on the registration; a receiver that must not block in receive() does the same with arrivals().
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "orlix/core/change_notifier.h"

namespace orlix {

template <class T>
class Channel {
 public:
  // `capacity` of 0 counts as 1.
  explicit Channel(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Queues `value`, waiting while the queue is full. False when the channel is closed (before or while
  // waiting) or `stop` is requested; the value is then dropped.
  bool send(T value, std::stop_token stop = {}) {
    std::unique_lock lock(mu_);
    space_.wait(lock, stop, [&] { return closed_ || queue_.size() < capacity_; });
    if (closed_ || queue_.size() >= capacity_) return false;
    queue_.push_back(std::move(value));
    lock.unlock();
    items_.notify_one();
    arrivals_.notify_all();
    return true;
  }

  // Queues `value` only when there is room now; never blocks.
  bool try_send(T value) {
    {
      std::lock_guard lock(mu_);
      if (closed_ || queue_.size() >= capacity_) return false;
      queue_.push_back(std::move(value));
    }
    items_.notify_one();
    arrivals_.notify_all();
    return true;
  }

  // The oldest queued value, waiting while the queue is empty. Nothing once the channel is closed and
  // drained, or when `stop` is requested first.
  std::optional<T> receive(std::stop_token stop = {}) {
    std::unique_lock lock(mu_);
    items_.wait(lock, stop, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    space_.notify_one();
    room_changes_.notify_all();
    return value;
  }

  // True once close() was called (values may still be queued).
  bool is_closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }

  // No more sends succeed; values already queued can still be received.
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    items_.notify_all();
    space_.notify_all();
    room_changes_.notify_all();
    arrivals_.notify_all();
  }

  // Notified each time a receive frees room and when the channel closes.
  ChangeNotifier& room_changes() { return room_changes_; }
  // Notified each time a value is queued and when the channel closes.
  ChangeNotifier& arrivals() { return arrivals_; }

 private:
  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable_any items_;
  std::condition_variable_any space_;
  std::deque<T> queue_;  // guarded by mu_
  bool closed_ = false;  // guarded by mu_
  ChangeNotifier room_changes_;
  ChangeNotifier arrivals_;
};

}  // namespace orlix
