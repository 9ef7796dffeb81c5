// The one-shot channel on which a relayed session's reader hands its outcome (the gathered text or an error)
// to the stop. The reader's end is an RAII sender: when the reader ends without sending, the channel closes
// and the stop learns that no outcome will come.
//   auto [tx, rx] = reader_outcome_channel();
//   tx.send(result);                                   // the reader, once
//   auto got = rx.wait_until(clock, deadline);          // the stop
// Safe from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "cloud_live/live_provider_message.h"
#include "orlix/core/error.h"
#include "orlix/core/steady_clock.h"

namespace orlix::cloud_live {

using ReaderOutcome = std::variant<LiveReaderResult, error::Error>;

namespace detail {
struct ReaderOutcomeState {
  std::mutex mu;
  std::optional<ReaderOutcome> value;  // guarded by mu
  bool closed = false;                 // guarded by mu
  std::stop_source ready;              // requested once a value arrived or the sender is gone
};
}  // namespace detail

class ReaderOutcomeSender {
 public:
  explicit ReaderOutcomeSender(std::shared_ptr<detail::ReaderOutcomeState> state) : state_(std::move(state)) {}
  ReaderOutcomeSender(ReaderOutcomeSender&&) noexcept = default;
  ReaderOutcomeSender& operator=(ReaderOutcomeSender&&) = delete;
  ~ReaderOutcomeSender() { finish(std::nullopt); }
  // Delivers the outcome; later calls do nothing.
  void send(ReaderOutcome outcome) { finish(std::move(outcome)); }

 private:
  void finish(std::optional<ReaderOutcome> outcome) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mu);
      if (state_->closed) return;
      state_->value = std::move(outcome);
      state_->closed = true;
    }
    state_->ready.request_stop();
  }
  std::shared_ptr<detail::ReaderOutcomeState> state_;
};

class ReaderOutcomeReceiver {
 public:
  enum class Wait { Received, Closed, TimedOut };
  explicit ReaderOutcomeReceiver(std::shared_ptr<detail::ReaderOutcomeState> state) : state_(std::move(state)) {}

  // Waits on `clock` until the outcome arrives (Received, `*out` set), the sender is gone without one
  // (Closed) or `deadline` passes (TimedOut; also when the clock shuts down).
  Wait wait_until(time::SteadyClock& clock, time::SteadyClock::time_point deadline, std::optional<ReaderOutcome>* out) {
    for (;;) {
      {
        std::lock_guard lock(state_->mu);
        if (state_->closed) {
          if (!state_->value) return Wait::Closed;
          *out = std::move(state_->value);
          state_->value.reset();
          return Wait::Received;
        }
      }
      if (clock.now() >= deadline) return Wait::TimedOut;
      if (!clock.sleep_until(deadline, state_->ready.get_token()) && !state_->ready.stop_requested()) {
        return Wait::TimedOut;
      }
    }
  }

 private:
  std::shared_ptr<detail::ReaderOutcomeState> state_;
};

inline std::pair<ReaderOutcomeSender, ReaderOutcomeReceiver> reader_outcome_channel() {
  auto state = std::make_shared<detail::ReaderOutcomeState>();
  return {ReaderOutcomeSender(state), ReaderOutcomeReceiver(state)};
}

}  // namespace orlix::cloud_live
