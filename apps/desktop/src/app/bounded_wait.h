// Waiting a bounded time for work that may take longer: the work runs on a thread of its own (the caller is
// often a task of the blocking pool, which must not wait on its own pool) and the caller waits on a steady clock
// (tests move it by hand), so a wait never outlives its limit while the work goes on alone and its late result
// is dropped. The limit counts from the call, before the work starts: a wait that only began once the work was
// under way would give slow work more than its limit.
//   auto result = run_within<Reply>(app.runtime, clock, std::chrono::seconds(4), [&] { return slow(); });
//   if (!result) ...   // the limit passed, or the runtime is shutting down
// Call from a thread that may block.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "app/runtime.h"
#include "orlix/core/steady_clock.h"

namespace orlix::app {

// Sleeps on `clock` until `deadline`, until `done` is requested, or until the runtime begins to shut down (a
// clock of a test knows nothing of the runtime).
inline void sleep_until_done_or_shutdown(app::Runtime& runtime, time::SteadyClock& clock,
                                         time::SteadyClock::time_point deadline, std::stop_token done) {
  // GCC 12 warns that the source is read before it is made: its constructor passes itself to the constructor
  // of its state, which never reads it. A false alarm of that compiler, silenced here alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  std::stop_source wake;
#pragma GCC diagnostic pop
  std::stop_callback on_done(std::move(done), [&wake] { wake.request_stop(); });
  std::stop_callback on_shutdown(runtime.stop_token(), [&wake] { wake.request_stop(); });
  (void)clock.sleep_until(deadline, wake.get_token());
}

// The result of `work`, or nothing when `limit` of `clock` passed first (or the clock or runtime shut down, or
// the work was dropped unrun: then the wait ends with the shutdown that dropped it).
template <class T>
std::optional<T> run_within(app::Runtime& runtime, time::SteadyClock& clock, time::SteadyClock::duration limit,
                            std::function<T()> work) {
  struct Shared {
    std::mutex mu;
    std::optional<T> result;  // guarded by mu
    std::stop_source done;
  };
  auto shared = std::make_shared<Shared>();
  const auto deadline = clock.now() + limit;
  runtime.spawn_dedicated([shared, work = std::move(work)] {
    T value = work();
    {
      std::lock_guard lock(shared->mu);
      shared->result.emplace(std::move(value));
    }
    shared->done.request_stop();
  });
  sleep_until_done_or_shutdown(runtime, clock, deadline, shared->done.get_token());
  std::lock_guard lock(shared->mu);
  return std::move(shared->result);
}

// The same for work that can be stopped: `work` is handed a stop token, which is requested when `limit` passes
// first or when `stop` is requested, so the work is abandoned rather than left running. Its late result is
// dropped.
template <class T>
std::optional<T> run_within_or_stop(app::Runtime& runtime, time::SteadyClock& clock,
                                    time::SteadyClock::duration limit, std::stop_token stop,
                                    std::function<T(std::stop_token)> work) {
  struct Shared {
    std::mutex mu;
    std::optional<T> result;  // guarded by mu
    std::stop_source done;
    std::stop_source abandon;
  };
  auto shared = std::make_shared<Shared>();
  const auto deadline = clock.now() + limit;
  runtime.spawn_dedicated([shared, work = std::move(work)] {
    T value = work(shared->abandon.get_token());
    {
      std::lock_guard lock(shared->mu);
      shared->result.emplace(std::move(value));
    }
    shared->done.request_stop();
  });
  std::stop_source wake;
  std::stop_callback on_done(shared->done.get_token(), [&wake] { wake.request_stop(); });
  std::stop_callback on_stop(stop, [&wake] { wake.request_stop(); });
  sleep_until_done_or_shutdown(runtime, clock, deadline, wake.get_token());
  std::lock_guard lock(shared->mu);
  if (!shared->result) shared->abandon.request_stop();
  return std::move(shared->result);
}

// Runs every work concurrently, each on a thread of its own, and waits until all are done or `limit` of `clock`
// has passed (or the clock or runtime shut down); true when all were done. Work still running goes on alone, so
// it keeps what it needs by value and reports through shared state of its own.
inline bool run_all_within(app::Runtime& runtime, time::SteadyClock& clock, time::SteadyClock::duration limit,
                           std::vector<std::function<void()>> works) {
  struct Shared {
    std::mutex mu;
    std::size_t left = 0;  // guarded by mu
    std::stop_source done;
  };
  auto shared = std::make_shared<Shared>();
  shared->left = works.size();
  if (works.empty()) return true;
  const auto deadline = clock.now() + limit;
  for (auto& work : works) {
    runtime.spawn_dedicated([shared, work = std::move(work)] {
      work();
      std::lock_guard lock(shared->mu);
      if (--shared->left == 0) shared->done.request_stop();
    });
  }
  sleep_until_done_or_shutdown(runtime, clock, deadline, shared->done.get_token());
  std::lock_guard lock(shared->mu);
  return shared->left == 0;
}

}  // namespace orlix::app
