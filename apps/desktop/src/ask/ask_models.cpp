/*
 * Loads the embedder and the reranker on demand and runs Ask's blocking model tasks on them. Each
 * task first fetches its model through get_or_init, so a load error comes back as the task's own
 * error. Passages and questions are embedded with different prefixes by the same embedder, and the
 * stored vectors are decoded from bytes before they are scored.
 */
#include "ask/ask_models.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orlix::ask {
namespace {

constexpr std::string_view kNoRuntime = "no local model runtime in this build";

// Loads into `slot` once: later callers and those that waited on `init` get the stored model.
template <class Model, class Load>
Result<std::shared_ptr<Model>> get_or_init(std::atomic<std::shared_ptr<Model>>& slot, std::mutex& init, Load load) {
  // The usual case takes no init lock once the model is stored.
  if (auto existing = slot.load()) return existing;
  std::lock_guard lock(init);
  // Another caller may have finished loading while this one waited for the lock; without this
  // second look the model would be loaded twice.
  if (auto existing = slot.load()) return existing;
  Result<std::shared_ptr<Model>> loaded = load();
  if (loaded) slot.store(*loaded);
  return loaded;
}

}  // namespace

Result<std::shared_ptr<ai::Embedder>> AskModels::get_or_init_ask_embedder() {
  // Each model has its own mutex, so loading one doesn't hold up the first use of the other.
  return get_or_init(embedder_, embedder_init_, [this]() -> Result<std::shared_ptr<ai::Embedder>> {
    if (!runner_) return error::Error::ai_processing(std::string(kNoRuntime));
    return ai::Embedder::create(*runner_, stop_);
  });
}

Result<std::shared_ptr<ai::Reranker>> AskModels::get_or_init_ask_reranker() {
  return get_or_init(reranker_, reranker_init_, [this]() -> Result<std::shared_ptr<ai::Reranker>> {
    if (!runner_) return error::Error::ai_processing(std::string(kNoRuntime));
    return ai::Reranker::create(*runner_, stop_);
  });
}

Result<ai::Embedding> AskModels::embed_note_passage(std::string text) {
  auto embedder = get_or_init_ask_embedder();
  if (!embedder) return embedder.error();
  return (*embedder)->embed_sync(std::string(ai::kPassagePrefix) + text);
}

std::vector<float> decode_embedding(std::span<const std::uint8_t> bytes) {
  std::vector<float> values(bytes.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    // Shifts build the number lowest byte first, whatever the machine's byte order: 00 00 80 3F
    // becomes 0x3F800000, which is 1.0.
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
    values[i] = std::bit_cast<float>(bits);
  }
  return values;
}

Result<std::vector<SemanticHit>> AskModels::score_note_embeddings(std::string_view question,
                                                                 std::span<const NoteVectorCandidate> candidates) {
  auto embedder = get_or_init_ask_embedder();
  if (!embedder) return embedder.error();
  auto query = (*embedder)->embed_sync(std::string(ai::kQueryPrefix) + std::string(question));
  if (!query) return query.error();
  std::vector<SemanticHit> hits;
  // Comes after the embedding, so a model failure is reported even when there is nothing to score.
  if (candidates.empty()) return hits;
  float query_squares = 0.0f;
  for (const float v : *query) query_squares += v * v;
  for (const auto& candidate : candidates) {
    const auto stored = decode_embedding(candidate.embedding);
    // Vectors of different lengths can't be compared, and the loop below indexes both by the
    // stored length.
    if (stored.size() != query->size()) continue;
    float dot = 0.0f;
    float stored_squares = 0.0f;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      dot += stored[i] * (*query)[i];
      stored_squares += stored[i] * stored[i];
    }
    if (stored_squares == 0.0f || query_squares == 0.0f) continue;
    // Dividing by both lengths makes the score independent of vector size: question (1, 0) and
    // stored (3, 4) give 3 / (1 * 5) = 0.6, which passes the floor.
    const float similarity = dot / (std::sqrt(stored_squares) * std::sqrt(query_squares));
    // A NaN similarity fails this comparison and is dropped.
    if (similarity >= kSemanticSimilarityFloor) hits.push_back({candidate.note_id, similarity});
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SemanticHit& a, const SemanticHit& b) { return a.similarity > b.similarity; });
  // Must follow the sort, otherwise the cut would keep the first candidates instead of the best
  // ones.
  if (hits.size() > kMaxSemanticHits) hits.resize(kMaxSemanticHits);
  return hits;
}

Result<std::vector<ai::RerankHit>> AskModels::rerank_ask_passages(std::string_view question,
                                                                  std::span<const std::string> passages) {
  auto reranker = get_or_init_ask_reranker();
  if (!reranker) return reranker.error();
  return (*reranker)->rerank(question, passages);
}

}  // namespace orlix::ask
