/*
 * Runs one callback on several threads by strides, holding back exceptions until the helpers have
 * been joined.
 */
#include "shared_work.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace orlix::ai::onnx {

void share_out(std::size_t items, unsigned threads, std::size_t min_items_per_worker,
               const std::function<void(std::size_t first, std::size_t stride)>& work) {
  // 20 items at 8 per worker give 2 workers, even with 4 threads allowed. Zero items still give
  // one, so `work` is called once with nothing to do.
  const std::size_t workers = std::clamp<std::size_t>(items / std::max<std::size_t>(min_items_per_worker, 1), 1,
                                                      std::max(1u, threads));
  std::vector<std::exception_ptr> failures(workers);
  const auto run = [&](std::size_t w) {
    try {
      work(w, workers);
    } catch (...) {
      failures[w] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(run, w);
    run(0);
  }
  // Read only after the block above has joined the helpers, which write these slots.
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace orlix::ai::onnx
