// The batches of one model call with the tokenising done one batch ahead: while the caller works on batch k
// (runs the model, reads its output), batch k + 1 is tokenised on a thread of its own, so that tokenising hides
// behind the model's run instead of adding to it.
//   auto failure = for_each_token_batch(tokenizer, texts, 256, threads,
//       [&](std::span<const std::string> batch, std::vector<TokenIds>& ids) -> std::optional<std::string> {...});
// Batches come in input order, each with its texts and their ids. The first failure in that order ends the
// walk and is returned: "Failed to encode batch: {tokenizer's message}", or the step's own message. An
// exception (the step's or the tokenizer's) reaches the caller once the batch ahead has finished.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sentencepiece_tokenizer.h"

namespace orlix::ai::onnx {

using TokenBatchStep =
    std::function<std::optional<std::string>(std::span<const std::string> texts, std::vector<TokenIds>& ids)>;

std::optional<std::string> for_each_token_batch(const SentencePieceTokenizer& tokenizer,
                                                std::span<const std::string> texts, std::size_t batch_size,
                                                unsigned threads, const TokenBatchStep& step);

}  // namespace orlix::ai::onnx
