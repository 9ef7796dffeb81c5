// A broadcast channel that keeps the last `capacity` values: every receiver sees every value sent after it
// subscribed, unless it falls more than `capacity` values behind, in which case it loses the oldest ones and
// is told how many. Sending never waits for a receiver (it only takes a short internal lock) and a value sent
// while nobody listens is dropped.
//   BroadcastSender<Chunk> tx(128);
//   auto rx = tx.subscribe();
//   rx.set_waker([&] { loop.wake(); });   // runs after each send and when the sender goes
//   tx.send(chunk);
//   auto got = rx.try_recv();            // Value, Empty, Lagged (then call again) or Closed
// The sender closes the channel when destroyed. One thread at a time per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace orlix::audio {

namespace detail {

template <class T>
struct BroadcastState {
  explicit BroadcastState(std::size_t cap) : capacity(cap < 1 ? 1 : cap) {}
  std::mutex mu;
  const std::size_t capacity;
  std::deque<T> values;        // the last `capacity` values; guarded by mu
  std::uint64_t first_seq = 0; // sequence number of values.front(); guarded by mu
  std::size_t receivers = 0;   // guarded by mu
  bool closed = false;         // guarded by mu
  std::vector<std::shared_ptr<std::function<void()>>> wakers;  // guarded by mu

  void wake_all(std::unique_lock<std::mutex>& lock) {
    auto copy = wakers;
    lock.unlock();
    for (auto& w : copy)
      if (w && *w) (*w)();
  }
};

}  // namespace detail

template <class T>
class BroadcastReceiver {
 public:
  enum class Status { Value, Empty, Lagged, Closed };
  struct Received {
    Status status = Status::Empty;
    std::optional<T> value;      // with Value
    std::uint64_t skipped = 0;   // with Lagged: values lost to this receiver
  };

  BroadcastReceiver(BroadcastReceiver&& other) noexcept
      : state_(std::move(other.state_)), next_(other.next_), waker_(std::move(other.waker_)) {}
  BroadcastReceiver& operator=(BroadcastReceiver&&) = delete;
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mu);
    --state_->receivers;
    std::erase(state_->wakers, waker_);
  }

  Received try_recv() {
    std::lock_guard lock(state_->mu);
    if (next_ < state_->first_seq) {
      Received r{Status::Lagged, std::nullopt, state_->first_seq - next_};
      next_ = state_->first_seq;
      return r;
    }
    const std::uint64_t end = state_->first_seq + state_->values.size();
    if (next_ < end) {
      Received r{Status::Value, state_->values[static_cast<std::size_t>(next_ - state_->first_seq)], 0};
      ++next_;
      return r;
    }
    return {state_->closed ? Status::Closed : Status::Empty, std::nullopt, 0};
  }

  // `wake` runs on the sender's thread after each send and once when the channel closes; keep it short.
  void set_waker(std::function<void()> wake) {
    std::lock_guard lock(state_->mu);
    *waker_ = std::move(wake);
  }

 private:
  template <class>
  friend class BroadcastSender;
  BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> state, std::uint64_t next)
      : state_(std::move(state)), next_(next), waker_(std::make_shared<std::function<void()>>()) {
    state_->wakers.push_back(waker_);
  }

  std::shared_ptr<detail::BroadcastState<T>> state_;
  std::uint64_t next_;
  std::shared_ptr<std::function<void()>> waker_;
};

template <class T>
class BroadcastSender {
 public:
  explicit BroadcastSender(std::size_t capacity)
      : state_(std::make_shared<detail::BroadcastState<T>>(capacity)) {}
  BroadcastSender(BroadcastSender&&) noexcept = default;
  BroadcastSender& operator=(BroadcastSender&&) = delete;
  ~BroadcastSender() {
    if (!state_) return;
    std::unique_lock lock(state_->mu);
    state_->closed = true;
    state_->wake_all(lock);
  }

  // Subscribes under the same lock as send(), so the receiver sees exactly the values sent after this call.
  BroadcastReceiver<T> subscribe() {
    std::lock_guard lock(state_->mu);
    ++state_->receivers;
    return BroadcastReceiver<T>(state_, state_->first_seq + state_->values.size());
  }

  // Returns the number of receivers the value was offered to; 0 means it was dropped.
  std::size_t send(T value) {
    std::unique_lock lock(state_->mu);
    const std::size_t receivers = state_->receivers;
    if (receivers == 0) {
      state_->first_seq += state_->values.size() + 1;
      state_->values.clear();
      return 0;
    }
    state_->values.push_back(std::move(value));
    if (state_->values.size() > state_->capacity) {
      state_->values.pop_front();
      ++state_->first_seq;
    }
    state_->wake_all(lock);
    return receivers;
  }

 private:
  std::shared_ptr<detail::BroadcastState<T>> state_;
};

}  // namespace orlix::audio
