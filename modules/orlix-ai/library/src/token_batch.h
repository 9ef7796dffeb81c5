// Token sequences of one model call, padded to the longest with <pad> and an attention mask of 0 there.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "ort_session.h"
#include "sentencepiece_tokenizer.h"

namespace orlix::ai::onnx {

struct TokenBatch {
  Int64Matrix input_ids;
  Int64Matrix attention_mask;
  Int64Matrix token_type_ids;  // zeros, same shape
};

TokenBatch pad_batch(std::span<const TokenIds> sequences);

// The named inputs of `batch` for `session`: "input_ids" and "attention_mask", and "token_type_ids" only when
// the graph declares it.
std::vector<NamedInput> model_inputs(const Session& session, const TokenBatch& batch);

// Each row's average of the hidden states at the positions whose mask is 1, every value divided by the row's
// Euclidean norm + 1e-12. `hidden` is [rows, columns, width] as the model returned it. Rows are shared out over
// up to `threads` threads; the result does not depend on how many.
std::vector<std::vector<float>> mean_pool_normalised(const FloatTensor& hidden, const Int64Matrix& attention_mask,
                                                     unsigned threads);

}  // namespace orlix::ai::onnx
