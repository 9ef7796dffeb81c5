// Texts to the token ids both local models were trained with: a SentencePiece model whose ids are shifted by
// one behind four fixed specials, <s>=0, <pad>=1, </s>=2, <unk>=3 (any other piece is its SentencePiece id + 1).
// A text reads <s> text </s>; a pair reads <s> query </s></s> document </s>. Both are cut to `max_length`
// tokens with their specials; a pair loses tokens from its longer side first.
// encode() and encode_all() are const and safe from several threads at once, as SentencePiece's own batch
// encoding relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"

namespace sentencepiece {
class ImmutableSentencePieceText;
class SentencePieceProcessor;
}

namespace orlix::ai::onnx {

inline constexpr std::int64_t kBosId = 0;
inline constexpr std::int64_t kPadId = 1;
inline constexpr std::int64_t kEosId = 2;
inline constexpr std::int64_t kUnkId = 3;

using TokenIds = std::vector<std::int64_t>;

// <s> text </s> with the text cut to `max_length` - 2 tokens.
TokenIds single_sequence(TokenIds text, std::size_t max_length);
// <s> query </s></s> document </s>, cutting one token at a time from the longer side (the document on a tie)
// until the pair fits in `max_length`.
TokenIds pair_sequence(TokenIds query, TokenIds document, std::size_t max_length);

class SentencePieceTokenizer {
 public:
  // Fails with SentencePiece's message when the file is not a model.
  static Expected<std::unique_ptr<SentencePieceTokenizer>, std::string> open(const std::filesystem::path& file);
  ~SentencePieceTokenizer();

  // The model's ids of `text`, no specials; fails with SentencePiece's message.
  Expected<TokenIds, std::string> encode(std::string_view text) const;
  // The ids of every text, in order, shared out over up to `threads` threads (a batch's tokenising otherwise
  // takes longer than the model's run); fails with the message of the first text in order that fails.
  Expected<std::vector<TokenIds>, std::string> encode_all(std::span<const std::string> texts,
                                                          unsigned threads) const;

 private:
  explicit SentencePieceTokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor);
  // encode() into `pieces`, a record of the processor's that one thread fills again for each of its texts.
  Expected<TokenIds, std::string> encode(std::string_view text, sentencepiece::ImmutableSentencePieceText& pieces) const;
  std::unique_ptr<sentencepiece::SentencePieceProcessor> processor_;
};

}  // namespace orlix::ai::onnx
