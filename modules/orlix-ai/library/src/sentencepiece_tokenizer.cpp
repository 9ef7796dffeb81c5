#include "sentencepiece_tokenizer.h"

#include <sentencepiece_processor.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace orlix::ai::onnx {

TokenIds single_sequence(TokenIds text, std::size_t max_length) {
  const std::size_t room = max_length > 2 ? max_length - 2 : 0;
  if (text.size() > room) text.resize(room);
  TokenIds ids;
  ids.reserve(text.size() + 2);
  ids.push_back(kBosId);
  ids.insert(ids.end(), text.begin(), text.end());
  ids.push_back(kEosId);
  return ids;
}

TokenIds pair_sequence(TokenIds query, TokenIds document, std::size_t max_length) {
  const std::size_t room = max_length > 4 ? max_length - 4 : 0;
  while (query.size() + document.size() > room) {
    if (query.size() > document.size()) {
      query.pop_back();
    } else {
      document.pop_back();
    }
  }
  TokenIds ids;
  ids.reserve(query.size() + document.size() + 4);
  ids.push_back(kBosId);
  ids.insert(ids.end(), query.begin(), query.end());
  ids.push_back(kEosId);
  ids.push_back(kEosId);
  ids.insert(ids.end(), document.begin(), document.end());
  ids.push_back(kEosId);
  return ids;
}

SentencePieceTokenizer::SentencePieceTokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor)
    : processor_(std::move(processor)) {}

SentencePieceTokenizer::~SentencePieceTokenizer() = default;

Expected<std::unique_ptr<SentencePieceTokenizer>, std::string> SentencePieceTokenizer::open(
    const std::filesystem::path& file) {
  auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
  if (const auto status = processor->Load(file.string()); !status.ok()) return std::string(status.ToString());
  return std::unique_ptr<SentencePieceTokenizer>(new SentencePieceTokenizer(std::move(processor)));
}

Expected<TokenIds, std::string> SentencePieceTokenizer::encode(std::string_view text) const {
  std::vector<int> pieces;
  if (const auto status = processor_->Encode(text, &pieces); !status.ok()) return std::string(status.ToString());
  const int unknown = processor_->unk_id();
  TokenIds ids;
  ids.reserve(pieces.size());
  for (const int piece : pieces) ids.push_back(piece == unknown ? kUnkId : static_cast<std::int64_t>(piece) + 1);
  return ids;
}

Expected<std::vector<TokenIds>, std::string> SentencePieceTokenizer::encode_all(std::span<const std::string> texts,
                                                                              unsigned threads) const {
  // Below a few texts per thread, starting one costs more than it saves.
  constexpr std::size_t kTextsPerThread = 8;
  const std::size_t workers =
      std::clamp<std::size_t>(texts.size() / kTextsPerThread, 1, std::max(1u, threads));
  std::vector<TokenIds> ids(texts.size());
  std::vector<std::optional<std::string>> errors(texts.size());
  std::vector<std::exception_ptr> failures(workers);
  // Worker w encodes the texts w, w + workers, ...; this thread is worker 0.
  const auto work = [&](std::size_t w) {
    try {
      for (std::size_t i = w; i < texts.size(); i += workers) {
        auto one = encode(texts[i]);
        if (one) {
          ids[i] = std::move(*one);
        } else {
          errors[i] = std::move(one.error());
        }
      }
    } catch (...) {
      failures[w] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(work, w);
    work(0);
  }
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  for (auto& error : errors) {
    if (error) return std::move(*error);
  }
  return ids;
}

}  // namespace orlix::ai::onnx
