// Every remote or long wait of a dictation's finalisation, guarded against a privacy change: the shared side of
// the privacy-operation lock is held for the wait (a privacy change takes it alone, so it waits for the words
// already going out), the privacy generation is compared before, at each move of it (the capture's
// privacy_moves() wakes the wait) and once more on the outcome, and the wait ends at its budget or when the
// runtime shuts down. On a privacy move, the budget or a shutdown the work's stop token is requested and its
// late result dropped.
//   auto waited = run_privacy_guarded<Result<std::string>>(app, captured, 8s, [stop](std::stop_token) { ... });
//   if (waited.end == GuardedEnd::PrivacyChanged) return privacy_error;
// Blocks up to the budget; the work runs on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "app/app_handle.h"
#include "app/bounded_wait.h"

namespace orlix::dictation {

enum class GuardedEnd { Finished, TimedOut, PrivacyChanged };

template <class T>
struct GuardedOutcome {
  GuardedEnd end = GuardedEnd::TimedOut;
  std::optional<T> value;  // with Finished only
};

template <class T>
GuardedOutcome<T> run_privacy_guarded(app::AppHandle& app, std::uint64_t captured_privacy_generation,
                                      time::SteadyClock::duration budget, std::function<T(std::stop_token)> work) {
  struct Shared {
    std::mutex mu;
    std::optional<T> result;  // guarded by mu
    std::stop_source done;
    std::stop_source abandon;
  };
  const auto& capture = app.state->capture();
  const auto lock = capture.privacy_lock();
  auto guard = lock->read();
  // Registered before the first comparison, so that a move right after it still wakes the wait.
  const auto privacy_moved = capture.privacy_moves()->register_waiter();
  const auto generation = capture.privacy_generation();
  const auto moved = [&] { return generation->load(std::memory_order_acquire) != captured_privacy_generation; };
  if (moved()) return {GuardedEnd::PrivacyChanged, std::nullopt};

  auto& clock = app.state->steady_clock();
  const auto deadline = clock.now() + budget;  // the budget counts from before the work starts
  auto shared = std::make_shared<Shared>();
  app.runtime.spawn_dedicated([shared, work = std::move(work)] {
    T value = work(shared->abandon.get_token());
    {
      std::lock_guard done_lock(shared->mu);
      shared->result.emplace(std::move(value));
    }
    shared->done.request_stop();
  });
  std::stop_source wake;
  std::stop_callback on_done(shared->done.get_token(), [&wake] { wake.request_stop(); });
  std::stop_callback on_move(privacy_moved.wake_token(), [&wake] { wake.request_stop(); });
  app::sleep_until_done_or_shutdown(app.runtime, clock, deadline, wake.get_token());
  std::lock_guard result_lock(shared->mu);
  if (moved()) {
    shared->abandon.request_stop();
    return {GuardedEnd::PrivacyChanged, std::nullopt};
  }
  if (!shared->result) {
    shared->abandon.request_stop();
    return {GuardedEnd::TimedOut, std::nullopt};
  }
  return {GuardedEnd::Finished, std::move(shared->result)};
}

}  // namespace orlix::dictation
