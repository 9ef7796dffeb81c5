// The local models of Ask: one shared embedder and one shared reranker, each loaded on first use and kept for
// the life of the process, and the three blocking tasks that use them (a note's passage vector, the semantic
// scoring of stored note vectors, the reranking of passages). Every call blocks (model loading, inference):
// asynchronous code runs them on the runtime's blocking pool. Safe from any thread. Once the stop token the
// models were given is requested (the runtime's, when the application ends), a load or a model call in
// progress gives up within its current batch and every later one fails at once.
//   AskModels models(ai::onnx::onnx_model_runner(), runtime.stop_token());
//   auto hits = models.score_note_embeddings(question, candidates);   // best first, at most 10
// Failures are the models' own errors, unchanged.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/note_ranking.h"
#include "orlix/ai/embedder.h"
#include "orlix/ai/model_runner.h"
#include "orlix/ai/reranker.h"
#include "orlix/core/expected.h"

namespace orlix::ask {

// Stored vectors at least this similar to the question count as semantic hits.
inline constexpr float kSemanticSimilarityFloor = 0.18f;
inline constexpr std::size_t kMaxSemanticHits = 10;

using contracts::NoteVectorCandidate;
using contracts::SemanticHit;

class AskModels {
 public:
  // `runner` loads the models; null in a build without a model runtime, where every load fails.
  explicit AskModels(std::shared_ptr<ai::ModelRunner> runner, std::stop_token stop = {})
      : runner_(std::move(runner)), stop_(std::move(stop)) {}

  // The shared embedder, loaded on the first call; concurrent first calls load once. A failed load stores
  // nothing (the next call loads again) and is the load's error.
  Result<std::shared_ptr<ai::Embedder>> get_or_init_ask_embedder();
  // The same for the reranker.
  Result<std::shared_ptr<ai::Reranker>> get_or_init_ask_reranker();

  // The vector of "passage: " + text, or the embedding's error.
  Result<ai::Embedding> embed_note_passage(std::string text);

  // Embeds "query: " + question (even with no candidates) and returns the candidates whose cosine similarity
  // is at least kSemanticSimilarityFloor, best first (ties in candidate order), at most kMaxSemanticHits.
  // Stored vectors of another length, or all zero, are skipped; a trailing partial float is ignored. A failed
  // question embedding is the embedding's error.
  Result<std::vector<SemanticHit>> score_note_embeddings(std::string_view question,
                                                         std::span<const NoteVectorCandidate> candidates);

  // The reranker's hits for the passages, unchanged, or its error.
  Result<std::vector<ai::RerankHit>> rerank_ask_passages(std::string_view question,
                                                         std::span<const std::string> passages);

 private:
  std::shared_ptr<ai::ModelRunner> runner_;
  std::stop_token stop_;
  std::mutex embedder_init_;
  std::mutex reranker_init_;
  std::atomic<std::shared_ptr<ai::Embedder>> embedder_;
  std::atomic<std::shared_ptr<ai::Reranker>> reranker_;
};

// The floats of a stored vector: 4 little-endian bytes each; a trailing group of fewer bytes is ignored.
std::vector<float> decode_embedding(std::span<const std::uint8_t> bytes);

}  // namespace orlix::ask
