// Blocking work of Ask (model inference) run on the runtime's blocking pool while the caller waits, with what
// went wrong as text when the task itself failed.
//   auto hits = await_blocking(runtime, [&] { return models.score(question); });
//   if (!hits) log(*hits.error());   // the task threw, or was dropped at shutdown
// Safe from any thread but the blocking pool's own threads when the pool is at its limit.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "app/runtime.h"
#include "orlix/core/expected.h"

namespace orlix::commands::qa {

// The message of the exception `e` holds; "unknown failure" when it is not a std::exception.
std::string exception_text(std::exception_ptr e);

// Runs `fn` on the blocking pool and returns its result, or the text of the exception it threw (a task dropped
// at shutdown reports a broken promise). `fn` may capture the caller's locals by reference: this call returns
// only once the task has run or been dropped.
template <class F>
auto await_blocking(app::Runtime& runtime, F&& fn) -> Expected<std::invoke_result_t<std::decay_t<F>>, std::string> {
  try {
    return runtime.spawn_blocking(std::forward<F>(fn)).get();
  } catch (...) {
    return exception_text(std::current_exception());
  }
}

}  // namespace orlix::commands::qa
