#include "token_batch_pipeline.h"

#include <algorithm>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "orlix/core/expected.h"

namespace orlix::ai::onnx {

std::optional<std::string> for_each_token_batch(const SentencePieceTokenizer& tokenizer,
                                                std::span<const std::string> texts, std::size_t batch_size,
                                                unsigned threads, const SequenceOf& sequence,
                                                const TokenBatchStep& step) {
  const std::size_t size = std::max<std::size_t>(batch_size, 1);
  const auto batch_at = [&](std::size_t start) { return texts.subspan(start, std::min(size, texts.size() - start)); };
  // Nothing overlaps the first batch: the model waits for it, so it is tokenised on up to twice the threads, as
  // far as the machine has cores.
  const unsigned first_threads = std::clamp(std::thread::hardware_concurrency(), threads, 2 * threads);
  const auto prepare = [&](std::size_t start) -> Expected<TokenBatch, std::string> {
    auto ids = tokenizer.encode_all(batch_at(start), start == 0 ? first_threads : threads);
    if (!ids) return std::move(ids).error();
    for (auto& one : *ids) one = sequence(std::move(one));
    return pad_batch(*ids);
  };
  if (texts.empty()) return std::nullopt;
  auto current = prepare(0);
  for (std::size_t start = 0; start < texts.size(); start += size) {
    if (!current) return "Failed to encode batch: " + current.error();
    // A future of std::async waits for its thread when it goes, so no return or exception below leaves the
    // next batch's preparation running.
    std::future<Expected<TokenBatch, std::string>> next;
    if (start + size < texts.size()) next = std::async(std::launch::async, prepare, start + size);
    if (auto failure = step(batch_at(start), *current)) return failure;
    if (next.valid()) current = next.get();
  }
  return std::nullopt;
}

}  // namespace orlix::ai::onnx
