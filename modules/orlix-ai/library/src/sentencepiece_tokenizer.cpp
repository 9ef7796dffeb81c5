/*
 * Turns text into model ids by running SentencePiece and moving its ids past the four specials.
 * open() loads the processor, which the const encoding calls then share. encode_all() spreads its
 * texts over threads with share_out() and fills one result slot per text. The sequence functions
 * take the plain ids afterwards and cut before they add specials, so a cut never drops a special.
 */
#include "sentencepiece_tokenizer.h"

#include <sentencepiece_processor.h>

#include <optional>

#include "shared_work.h"

namespace orlix::ai::onnx {
namespace {

// Below a few texts per thread, starting one costs more than it saves.
constexpr std::size_t kTextsPerWorker = 8;

}  // namespace


TokenIds single_sequence(TokenIds text, std::size_t max_length) {
  // The test keeps the unsigned subtraction from wrapping. With `max_length` 5 ten ids are cut to
  // 3, giving 5 in all; with 2 or less the result is still both specials.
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
  // Sizes 5 and 7 with `max_length` 12 leave room for 8 and shrink to 5/6, 5/5, 5/4 and 4/4. The
  // side popped is never empty, since the total is above zero here.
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

// Defined here because the header only forward-declares the processor, and unique_ptr needs the
// complete type to delete it.
SentencePieceTokenizer::~SentencePieceTokenizer() = default;

Expected<std::unique_ptr<SentencePieceTokenizer>, std::string> SentencePieceTokenizer::open(
    const std::filesystem::path& file) {
  auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
  if (const auto status = processor->Load(file.string()); !status.ok()) return std::string(status.ToString());
  return std::unique_ptr<SentencePieceTokenizer>(new SentencePieceTokenizer(std::move(processor)));
}

Expected<TokenIds, std::string> SentencePieceTokenizer::encode(std::string_view text) const {
  sentencepiece::ImmutableSentencePieceText pieces;
  return encode(text, pieces);
}

Expected<TokenIds, std::string> SentencePieceTokenizer::encode(std::string_view text,
                                                               sentencepiece::ImmutableSentencePieceText& pieces) const {
  // The processor's id-list call builds and frees a fresh piece record (two strings a piece) for every text;
  // filling one record again and again reuses them, which saves about half of the tokenising time.
  if (const auto status = processor_->Encode(text, pieces.mutable_proto()); !status.ok()) {
    return std::string(status.ToString());
  }
  const auto unknown = static_cast<std::uint32_t>(processor_->unk_id());
  const std::size_t count = pieces.pieces_size();
  TokenIds ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t piece = pieces.pieces(static_cast<int>(i)).id();
    // The unknown piece is mapped by itself, because plus one would give it another token's id: an
    // unknown id of 0 would become 1, which is kPadId. An ordinary piece 5 becomes 6.
    ids.push_back(piece == unknown ? kUnkId : static_cast<std::int64_t>(piece) + 1);
  }
  return ids;
}

Expected<std::vector<TokenIds>, std::string> SentencePieceTokenizer::encode_all(std::span<const std::string> texts,
                                                                              unsigned threads) const {
  // Both vectors have their full size before the threads start, so workers write to separate
  // elements and need no lock.
  std::vector<TokenIds> ids(texts.size());
  std::vector<std::optional<std::string>> errors(texts.size());
  share_out(texts.size(), threads, kTextsPerWorker, [&](std::size_t first, std::size_t stride) {
    // One record per worker, since encode() overwrites it for each text.
    sentencepiece::ImmutableSentencePieceText pieces;
    for (std::size_t i = first; i < texts.size(); i += stride) {
      auto one = encode(texts[i], pieces);
      if (one) {
        ids[i] = std::move(*one);
      } else {
        errors[i] = std::move(one.error());
      }
    }
  });
  // Scanned in text order once all workers are done, so which error is returned does not depend on
  // thread timing.
  for (auto& error : errors) {
    if (error) return std::move(*error);
  }
  return ids;
}

}  // namespace orlix::ai::onnx
