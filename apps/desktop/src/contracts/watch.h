// A latest-value channel: one sender replaces the value and bumps its version; receivers wait until the
// version differs from the one they last saw and then read the newest value, so a slow receiver skips values
// instead of queueing them. Receivers learn when the sender is gone.
//   auto [tx, rx] = watch_channel<std::string>("");
//   tx.send("hello");
//   while (rx.changed(stop)) show(rx.borrow_and_update());   // ends once tx is destroyed
// The sender is move-only and closes the channel when destroyed; receivers are copyable (a copy keeps the
// version its original has seen). Each object is used by one thread at a time; different objects of one
// channel may be used from different threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

namespace orlix::contracts {

namespace detail {

template <class T>
struct WatchState {
  explicit WatchState(T initial) : value(std::move(initial)) {}
  std::mutex mu;
  std::condition_variable_any changed;
  T value;                    // guarded by mu
  std::uint64_t version = 0;  // guarded by mu
  bool closed = false;        // guarded by mu
};

}  // namespace detail

template <class T>
class WatchReceiver {
 public:
  // Blocks until a value this receiver has not seen is present (true, even when the sender is gone meanwhile)
  // or until the sender is gone with nothing unseen, or `stop` is requested (false). Does not mark the value
  // seen; borrow_and_update() does.
  bool changed(std::stop_token stop = {}) {
    std::unique_lock lock(state_->mu);
    state_->changed.wait(lock, stop, [&] { return state_->version != seen_ || state_->closed; });
    return state_->version != seen_;
  }

  // A copy of the newest value, marked seen.
  T borrow_and_update() {
    std::lock_guard lock(state_->mu);
    seen_ = state_->version;
    return state_->value;
  }

  // A copy of the newest value; the seen version stays as it was.
  T borrow() const {
    std::lock_guard lock(state_->mu);
    return state_->value;
  }

  bool has_changed() const {
    std::lock_guard lock(state_->mu);
    return state_->version != seen_;
  }

 private:
  template <class U>
  friend class WatchSender;
  WatchReceiver(std::shared_ptr<detail::WatchState<T>> state, std::uint64_t seen)
      : state_(std::move(state)), seen_(seen) {}

  std::shared_ptr<detail::WatchState<T>> state_;
  std::uint64_t seen_;
};

template <class T>
class WatchSender {
 public:
  explicit WatchSender(T initial) : state_(std::make_shared<detail::WatchState<T>>(std::move(initial))) {}
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~WatchSender() { close(); }

  // Replaces the value and wakes every waiting receiver.
  void send(T value) {
    {
      std::lock_guard lock(state_->mu);
      state_->value = std::move(value);
      ++state_->version;
    }
    state_->changed.notify_all();
  }

  // A receiver that has already seen the current value.
  WatchReceiver<T> subscribe() const {
    std::lock_guard lock(state_->mu);
    return WatchReceiver<T>(state_, state_->version);
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mu);
      state_->closed = true;
    }
    state_->changed.notify_all();
  }

  std::shared_ptr<detail::WatchState<T>> state_;
};

// A sender and a first receiver that has seen `initial`.
template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> watch_channel(T initial) {
  WatchSender<T> tx(std::move(initial));
  auto rx = tx.subscribe();
  return {std::move(tx), std::move(rx)};
}

}  // namespace orlix::contracts
