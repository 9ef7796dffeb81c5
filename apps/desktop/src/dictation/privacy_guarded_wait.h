// Every remote or long wait of a dictation's finalisation, guarded against a privacy change: the shared side of
// the privacy-operation lock is held for the wait (a privacy change takes it alone, so it waits for the words
// already going out), the privacy generation is compared before, at each move of it (the capture's
// privacy_moves() wakes the wait) and once more on the outcome, and the wait ends at its budget, when the
// caller's stop is requested (its call cancelled) or when the runtime shuts down. On a privacy move, the
// caller's stop or a shutdown the work's stop token is requested and its late result dropped; so it is at the
// budget, unless the caller lets the work go on alone past it (the local model's run, which then ends by
// itself, at the caller's stop or at the application's end, whichever comes first).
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

// Stopped: the caller's stop or the application's end came; a result the work gave meanwhile is dropped.
enum class GuardedEnd { Finished, TimedOut, PrivacyChanged, Stopped };

// What else ends a guarded wait, and what its budget does to the work.
struct GuardedStops {
  std::stop_token caller{};        // the caller's own stop: ends the wait and stops the work
  bool budget_stops_work = true;   // false: past the budget the work goes on alone until it ends or is stopped
};

template <class T>
struct GuardedOutcome {
  GuardedEnd end = GuardedEnd::TimedOut;
  std::optional<T> value;  // with Finished only
};

template <class T>
GuardedOutcome<T> run_privacy_guarded(app::AppHandle& app, std::uint64_t captured_privacy_generation,
                                      time::SteadyClock::duration budget, std::function<T(std::stop_token)> work,
                                      GuardedStops stops = {}) {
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
  app.runtime.spawn_dedicated([shared, work = std::move(work), caller = stops.caller,
                               ending = app.runtime.stop_token()] {
    // Held by the work's thread, so that they stop work left running past the wait too.
    std::stop_callback on_caller(caller, [shared] { shared->abandon.request_stop(); });
    std::stop_callback on_ending(ending, [shared] { shared->abandon.request_stop(); });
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
  std::stop_callback on_caller(stops.caller, [&wake] { wake.request_stop(); });
  app::sleep_until_done_or_shutdown(app.runtime, clock, deadline, wake.get_token());
  std::lock_guard result_lock(shared->mu);
  if (moved()) {
    shared->abandon.request_stop();
    return {GuardedEnd::PrivacyChanged, std::nullopt};
  }
  if (stops.caller.stop_requested() || app.runtime.stop_token().stop_requested()) {
    shared->abandon.request_stop();
    return {GuardedEnd::Stopped, std::nullopt};
  }
  if (shared->result) return {GuardedEnd::Finished, std::move(shared->result)};
  if (stops.budget_stops_work) shared->abandon.request_stop();
  return {GuardedEnd::TimedOut, std::nullopt};
}

}  // namespace orlix::dictation
