// The two model calls that rank notes for a question, as the application carries them from the composition
// root to Ask: the embedding similarity of stored note vectors and the reranking of passages. Both block.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/reranker.h"
#include "orlix/core/expected.h"

namespace orlix::contracts {

struct NoteVectorCandidate {
  std::int64_t note_id = 0;
  std::vector<std::uint8_t> embedding;  // the stored bytes of notes.embedding
};

struct SemanticHit {
  std::int64_t note_id = 0;
  float similarity = 0.0f;
  friend bool operator==(const SemanticHit&, const SemanticHit&) = default;
};

// Each fails with the model's own error.
struct AskRankingModels {
  // The candidates similar enough to the question, best first.
  std::function<Result<std::vector<SemanticHit>>(std::string_view question,
                                                 std::span<const NoteVectorCandidate> candidates)>
      score_note_embeddings;
  // (passage index, score) pairs, best first.
  std::function<Result<std::vector<ai::RerankHit>>(std::string_view question, std::span<const std::string> passages)>
      rerank_ask_passages;
};

}  // namespace orlix::contracts
