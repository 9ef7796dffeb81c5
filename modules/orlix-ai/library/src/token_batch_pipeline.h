// The batches of one model call with their preparation done one batch ahead: while the caller works on batch k
// (runs the model, reads its output), batch k + 1 is tokenised, made into the model's sequences and padded on
// threads of its own, so that this work hides behind the model's run instead of adding to it. Each batch ahead
// is tokenised on up to `threads` threads; the first one, which the model waits for, on up to twice as many
// as far as the machine has cores.
//   auto failure = for_each_token_batch(tokenizer, texts, 256, threads,
//       [&](TokenIds ids) { return single_sequence(std::move(ids), 512); },
//       [&](std::span<const std::string> batch, const TokenBatch& tokens) -> std::optional<std::string> {...});
// Batches come in input order, each with its texts and their padded sequences (row i is `sequence` of text i's
// ids). The first failure in that order ends the walk and is returned: "Failed to encode batch: {tokenizer's
// message}", or the step's own message. An exception (the step's, the tokenizer's or `sequence`'s) reaches the
// caller once the batch ahead has finished.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sentencepiece_tokenizer.h"
#include "token_batch.h"

namespace orlix::ai::onnx {

// One text's ids to the sequence the model reads (specials added, cut to length). It runs on the thread that
// prepares the batch ahead while the step runs on the caller's, so it must not touch what the step changes.
using SequenceOf = std::function<TokenIds(TokenIds text_ids)>;
using TokenBatchStep =
    std::function<std::optional<std::string>(std::span<const std::string> texts, const TokenBatch& batch)>;

std::optional<std::string> for_each_token_batch(const SentencePieceTokenizer& tokenizer,
                                                std::span<const std::string> texts, std::size_t batch_size,
                                                unsigned threads, const SequenceOf& sequence,
                                                const TokenBatchStep& step);

}  // namespace orlix::ai::onnx
