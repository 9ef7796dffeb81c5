#include "token_batch.h"

#include <algorithm>
#include <cmath>

namespace orlix::ai::onnx {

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

std::vector<std::vector<float>> mean_pool_normalised(const FloatTensor& hidden, const Int64Matrix& attention_mask) {
  const auto rows = static_cast<std::size_t>(attention_mask.rows);
  const auto columns = static_cast<std::size_t>(attention_mask.columns);
  const std::size_t width = hidden.shape.size() == 3 ? static_cast<std::size_t>(hidden.shape[2]) : 0;
  std::vector<std::vector<float>> pooled(rows, std::vector<float>(width, 0.0f));
  for (std::size_t r = 0; r < rows; ++r) {
    auto& out = pooled[r];
    float kept = 0.0f;
    for (std::size_t c = 0; c < columns; ++c) {
      if (attention_mask.values[r * columns + c] != 1) continue;
      kept += 1.0f;
      const float* row = hidden.values.data() + (r * columns + c) * width;
      for (std::size_t i = 0; i < width; ++i) out[i] += row[i];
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
  }
  return pooled;
}

}  // namespace orlix::ai::onnx
