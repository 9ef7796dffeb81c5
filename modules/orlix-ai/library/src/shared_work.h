// Work on independent items shared out over a few threads. Worker w of n takes the items w, w + n, w + 2n, ...
// so that each worker can keep its own scratch state; the calling thread is worker 0. Below
// `min_items_per_worker` items a worker, starting a thread costs more than it saves, so fewer workers are used
// (at least one, at most `threads`).
//   share_out(rows.size(), threads, 8, [&](std::size_t first, std::size_t stride) {
//     for (std::size_t i = first; i < rows.size(); i += stride) out[i] = work(rows[i]);
//   });
// Returns once every worker is done; the first exception by worker order is then rethrown.
#pragma once

#include <cstddef>
#include <functional>

namespace orlix::ai::onnx {

void share_out(std::size_t items, unsigned threads, std::size_t min_items_per_worker,
               const std::function<void(std::size_t first, std::size_t stride)>& work);

}  // namespace orlix::ai::onnx
