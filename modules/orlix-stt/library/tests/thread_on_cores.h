// Runs `work` on a new thread that may use only `cores` of the cores this process may use, and hands back what
// it returns: what a process held to that many cores (a container's CPU set, `taskset`) sees.
#pragma once

#include <optional>
#include <thread>

#include "orlix/core/testing/on_cores.h"

namespace orlix::stt::testing {

template <class Work>
auto on_cores(int cores, Work work) {
  std::optional<decltype(work())> result;
  std::thread([&] {
    orlix::testing::OnCores narrowed(static_cast<std::size_t>(cores));
    result.emplace(work());
  }).join();
  return result;
}

}  // namespace orlix::stt::testing
