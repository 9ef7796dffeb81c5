// Waiting for a provider's session to open while watching for a take and for the start's deadline. The
// provider start runs as its own task; the waiting start sleeps until the task finishes, the start is
// overtaken (a take or abort) or the deadline passes, and gives up on the last two. A provider start that
// finishes after its start gave up is destroyed where it finishes; nothing of it reaches the slot.
//   auto session = race_provider_start<Session>(
//       spawn, clock, clock.now() + kLiveStartTimeout, ticket.overtaken(), [&] { return slot.is_current(ticket); },
//       [engine](std::stop_token abandon) { return engine->open(abandon); },
//       {.cancelled = "...startup was cancelled", .timed_out = "...startup timed out"});
// Called on a thread that may block; `clock` paces the checks, so tests drive them with a manual clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "orlix/core/error.h"
#include "orlix/core/log.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"

namespace orlix::live_transcript {

// Runs a task on a thread that may block for long.
using BlockingSpawner = std::function<void(std::function<void()>)>;

// Runs each task on a new detached thread. The application's live sessions use it: their start is waited on
// from a task of the blocking pool, so their tasks must never need a thread of that pool, and their loops end
// when the session is aborted, not when the runtime shuts down.
inline BlockingSpawner detached_thread_spawner() {
  return [](std::function<void()> task) { std::thread(std::move(task)).detach(); };
}

inline constexpr std::chrono::seconds kLiveStartTimeout{12};

struct StartRaceTexts {
  std::string cancelled;         // audio kind: the start stopped being current
  std::string timed_out;         // operation-timed-out kind: the deadline passed
  std::string discarded_log;     // debug line when a finished provider start is dropped; empty: none
  std::string log_target = "orlix_desktop::live_transcript";
};

namespace detail {

template <class T>
struct StartRaceState {
  std::mutex mu;
  std::optional<Result<T>> outcome;  // guarded by mu
  std::stop_source finished;         // requested once `outcome` is set
  std::stop_source abandon;          // requested when the waiting start gives up
};

}  // namespace detail

// Runs `start` on `spawn` and waits for it on `clock` until `deadline`, or until `overtaken` is requested.
// `still_current` is asked once more when the start has finished. Returns the provider's value or error;
// audio `texts.cancelled` when the start was overtaken or stopped being current (also when it finished
// successfully after that, the value then being destroyed) or when `clock` shuts down;
// operation timed out `texts.timed_out` past `deadline`. `start` gets a token that is requested when the
// start is abandoned, for a provider that can stop early.
template <class T>
Result<T> race_provider_start(const BlockingSpawner& spawn, time::SteadyClock& clock,
                              time::SteadyClock::time_point deadline, std::stop_token overtaken,
                              const std::function<bool()>& still_current,
                              std::function<Result<T>(std::stop_token)> start, const StartRaceTexts& texts) {
  auto state = std::make_shared<detail::StartRaceState<T>>();
  const auto log_discarded = [target = texts.log_target, line = texts.discarded_log] {
    if (!line.empty()) log::debug(target, "{}", line);
  };
  spawn([state, start = std::move(start), log_discarded] {
    Result<T> outcome = start(state->abandon.get_token());
    std::lock_guard lock(state->mu);
    if (outcome && state->abandon.stop_requested()) log_discarded();  // the value goes with this task
    state->outcome.emplace(std::move(outcome));
    state->finished.request_stop();
  });
  // Under the lock, so that a provider start finishing meanwhile is logged once: here, or by its task.
  const auto give_up = [&](error::Error e) -> Result<T> {
    std::lock_guard lock(state->mu);
    state->abandon.request_stop();
    if (state->outcome && *state->outcome) log_discarded();
    return e;
  };
  std::stop_source wake;
  std::stop_callback on_finished(state->finished.get_token(), [wake]() mutable { wake.request_stop(); });
  std::stop_callback on_overtaken(std::move(overtaken), [wake]() mutable { wake.request_stop(); });
  for (;;) {
    {
      std::unique_lock lock(state->mu);
      if (state->outcome) {
        Result<T> outcome = std::move(*state->outcome);
        state->outcome.reset();
        lock.unlock();
        if (!outcome) return outcome;
        if (!still_current()) {
          log_discarded();
          return error::Error::audio(texts.cancelled);
        }
        return outcome;
      }
    }
    const bool reached = clock.sleep_until(deadline, wake.get_token());
    if (state->finished.stop_requested()) continue;
    if (!wake.stop_requested() && !reached) return give_up(error::Error::audio(texts.cancelled));  // shutdown
    if (wake.stop_requested() || !still_current()) return give_up(error::Error::audio(texts.cancelled));
    if (clock.now() >= deadline) return give_up(error::Error::timeout(texts.timed_out));
  }
}

}  // namespace orlix::live_transcript
