// A bounded FIFO channel with any number of senders and one receiver, built so that try_send is safe inside a
// real-time audio callback: it never blocks and takes no lock (a ring of slots with per-slot sequence numbers,
// plus a futex-backed atomic wake-up that costs nothing when nobody waits).
//   auto [tx, rx] = make_bounded_channel<Command>(512);
//   tx.try_send(cmd);            // Sent, Full or Closed; the value is moved only when Sent
//   auto next = rx.recv();       // waits; nullopt once every sender is gone and the queue is empty
// The channel is closed for senders once the receiver is destroyed; values still queued are destroyed with it.
// Capacity is rounded up to a power of two.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orlix::audio {

enum class SendResult { Sent, Full, Closed };

namespace detail {

template <class T>
class ChannelState {
 public:
  explicit ChannelState(std::size_t capacity) : cells_(std::bit_ceil(capacity < 2 ? 2 : capacity)) {
    mask_ = cells_.size() - 1;
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }

  SendResult try_send(T& value) {
    if (receiver_closed_.load(std::memory_order_acquire)) return SendResult::Closed;
    std::size_t pos = enqueue_pos_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & mask_];
      const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::intptr_t>(seq) - static_cast<std::intptr_t>(pos);
      if (diff == 0) {
        if (enqueue_pos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value.emplace(std::move(value));
          cell.sequence.store(pos + 1, std::memory_order_release);
          pushes_.fetch_add(1, std::memory_order_release);
          pushes_.notify_one();
          return SendResult::Sent;
        }
      } else if (diff < 0) {
        return SendResult::Full;
      } else {
        pos = enqueue_pos_.load(std::memory_order_relaxed);
      }
    }
  }

  // Waits while the queue is full; false when the receiver is gone.
  bool send(T& value) {
    for (;;) {
      const std::uint32_t seen = pops_.load(std::memory_order_acquire);
      switch (try_send(value)) {
        case SendResult::Sent: return true;
        case SendResult::Closed: return false;
        case SendResult::Full: pops_.wait(seen, std::memory_order_acquire); break;
      }
    }
  }

  std::optional<T> try_pop() {
    const std::size_t pos = dequeue_pos_;
    Cell& cell = cells_[pos & mask_];
    const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
    if (seq != pos + 1) return std::nullopt;
    std::optional<T> out = std::move(cell.value);
    cell.value.reset();
    cell.sequence.store(pos + mask_ + 1, std::memory_order_release);
    dequeue_pos_ = pos + 1;
    pops_.fetch_add(1, std::memory_order_release);
    pops_.notify_all();
    return out;
  }

  std::optional<T> recv() {
    for (;;) {
      const std::uint32_t seen = pushes_.load(std::memory_order_acquire);
      if (auto v = try_pop()) return v;
      if (senders_.load(std::memory_order_acquire) == 0) return try_pop();
      pushes_.wait(seen, std::memory_order_acquire);
    }
  }

  void add_sender() { senders_.fetch_add(1, std::memory_order_relaxed); }
  void drop_sender() {
    senders_.fetch_sub(1, std::memory_order_acq_rel);
    pushes_.fetch_add(1, std::memory_order_release);
    pushes_.notify_all();
  }

  void close_receiver() {
    receiver_closed_.store(true, std::memory_order_release);
    while (try_pop()) {
    }
    pops_.fetch_add(1, std::memory_order_release);
    pops_.notify_all();
  }

 private:
  struct Cell {
    std::atomic<std::size_t> sequence{0};
    std::optional<T> value;
  };

  std::vector<Cell> cells_;
  std::size_t mask_ = 0;
  std::atomic<std::size_t> enqueue_pos_{0};
  std::size_t dequeue_pos_ = 0;  // the receiver's alone
  std::atomic<std::uint32_t> pushes_{0};
  std::atomic<std::uint32_t> pops_{0};
  std::atomic<std::size_t> senders_{0};
  std::atomic<bool> receiver_closed_{false};
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    if (state_) state_->add_sender();
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // Never waits. `value` is moved from only when the result is Sent.
  SendResult try_send(T& value) { return state_ ? state_->try_send(value) : SendResult::Closed; }
  // Waits for room. False (value untouched) when the receiver is gone.
  bool send(T& value) { return state_ && state_->send(value); }
  // Drops this sender now; the receiver sees the end once every sender has done so.
  void reset() {
    if (state_) std::exchange(state_, nullptr)->drop_sender();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      reset();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { reset(); }

  // The next value, waiting without a time limit; nullopt once every sender is gone and nothing is queued.
  std::optional<T> recv() { return state_ ? state_->recv() : std::nullopt; }
  // Closes the channel for senders and destroys whatever is still queued.
  void reset() {
    if (state_) std::exchange(state_, nullptr)->close_receiver();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace orlix::audio
