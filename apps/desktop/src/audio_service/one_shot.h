// A one-shot reply channel: the sender answers at most once; the receiver waits for the answer and learns
// when the sender was destroyed without one (its thread ended or failed).
//   auto [tx, rx] = one_shot<int>();
//   tx.send(7);                         // on the answering thread
//   std::optional<int> v = rx.wait();   // nullopt: the sender is gone unanswered
// Sender and receiver are move-only and may live on different threads.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orlix::audio_service {

namespace detail {

template <class T>
struct OneShotState {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<T> value;   // guarded by mu
  bool done = false;        // guarded by mu: answered, or the sender is gone
};

}  // namespace detail

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      finish(std::nullopt);
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotSender() { finish(std::nullopt); }

  // Answers; a receiver that is gone loses the answer silently. Later calls do nothing.
  void send(T value) { finish(std::optional<T>(std::move(value))); }

 private:
  void finish(std::optional<T> value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mu);
      if (!state_->done) {
        state_->value = std::move(value);
        state_->done = true;
      }
    }
    state_->cv.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;

  // Blocks until answered (the answer) or until the sender is destroyed unanswered (nullopt).
  std::optional<T> wait() {
    std::unique_lock lock(state_->mu);
    state_->cv.wait(lock, [&] { return state_->done; });
    return std::move(state_->value);
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace orlix::audio_service
