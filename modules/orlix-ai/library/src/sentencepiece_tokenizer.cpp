#include "sentencepiece_tokenizer.h"

#include <sentencepiece_processor.h>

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

}  // namespace orlix::ai::onnx
