#include "token_batch.h"

#include <algorithm>
#include <cmath>

#include "shared_work.h"

namespace orlix::ai::onnx {
namespace {

// Rows a pooling thread takes at least: each row is hundreds of kilobytes of hidden states.
constexpr std::size_t kRowsPerWorker = 4;

}  // namespace

TokenBatch pad_batch(std::span<const TokenIds> sequences) {
  std::size_t longest = 0;
  for (const auto& s : sequences) longest = std::max(longest, s.size());
  const auto rows = static_cast<std::int64_t>(sequences.size());
  const auto columns = static_cast<std::int64_t>(longest);
  TokenBatch batch;
  batch.input_ids = {std::vector<std::int64_t>(sequences.size() * longest, kPadId), rows, columns};
  batch.attention_mask = {std::vector<std::int64_t>(sequences.size() * longest, 0), rows, columns};
  batch.token_type_ids = {std::vector<std::int64_t>(sequences.size() * longest, 0), rows, columns};
  for (std::size_t r = 0; r < sequences.size(); ++r) {
    std::copy(sequences[r].begin(), sequences[r].end(), batch.input_ids.values.begin() + r * longest);
    std::fill_n(batch.attention_mask.values.begin() + r * longest, sequences[r].size(), 1);
  }
  return batch;
}

std::vector<NamedInput> model_inputs(const Session& session, const TokenBatch& batch) {
  std::vector<NamedInput> inputs{{"input_ids", &batch.input_ids}, {"attention_mask", &batch.attention_mask}};
  if (session.has_input("token_type_ids")) inputs.push_back({"token_type_ids", &batch.token_type_ids});
  return inputs;
}

std::vector<std::vector<float>> mean_pool_normalised(const FloatTensor& hidden, const Int64Matrix& attention_mask,
                                                     unsigned threads) {
  const auto rows = static_cast<std::size_t>(attention_mask.rows);
  const auto columns = static_cast<std::size_t>(attention_mask.columns);
  const std::size_t width = hidden.shape.size() == 3 ? static_cast<std::size_t>(hidden.shape[2]) : 0;
  std::vector<std::vector<float>> pooled(rows);
  // A batch's hidden states are far larger than any cache, so reading them is bound by memory: rows are
  // shared out so that several cores read at once. Each row is summed by one thread in position order, so
  // the vectors do not depend on the number of threads.
  share_out(rows, threads, kRowsPerWorker, [&](std::size_t first, std::size_t stride) {
    for (std::size_t r = first; r < rows; r += stride) {
      std::vector<float> out(width, 0.0f);
      float* sum = out.data();
      const std::int64_t* mask = attention_mask.values.data() + r * columns;
      float kept = 0.0f;
      for (std::size_t c = 0; c < columns; ++c) {
        if (mask[c] != 1) continue;
        kept += 1.0f;
        const float* row = hidden.values.data() + (r * columns + c) * width;
        for (std::size_t i = 0; i < width; ++i) sum[i] += row[i];
      }
      // A row without any kept position stays all zero rather than dividing by zero.
      const float divisor = std::max(kept, 1e-9f);
      float squares = 0.0f;
      for (auto& v : out) {
        v /= divisor;
        squares += v * v;
      }
      const float norm = std::sqrt(squares) + 1e-12f;
      for (auto& v : out) v /= norm;
      pooled[r] = std::move(out);
    }
  });
  return pooled;
}

}  // namespace orlix::ai::onnx
