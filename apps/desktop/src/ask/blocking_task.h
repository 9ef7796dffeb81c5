// Blocking work of Ask (model inference) run on the caller's thread, with what went wrong as text when the work
// threw. Ask already runs on the blocking pool; handing the work to further tasks of that pool and waiting for
// them would hang the pool once every thread of it waits so.
//   auto hits = run_guarded([&] { return models.score(question); });
//   if (!hits) log(hits.error());   // the work threw
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "orlix/core/expected.h"

namespace orlix::ask {

// The message of the exception `e` holds; "unknown failure" when it is not a std::exception.
std::string exception_text(std::exception_ptr e);

// Runs `fn` here and returns its result, or the text of the exception it threw.
template <class F>
auto run_guarded(F&& fn) -> Expected<std::invoke_result_t<std::decay_t<F>>, std::string> {
  try {
    return std::forward<F>(fn)();
  } catch (...) {
    return exception_text(std::current_exception());
  }
}

}  // namespace orlix::ask
