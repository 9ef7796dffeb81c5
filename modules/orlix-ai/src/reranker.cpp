/*
 * Loads a reranking model through the runner and scores documents against a query. `create`
 * returns a ready object or an error; `rerank` then lets one call at a time use the model and maps
 * its raw scores to values between 0 and 1.
 */
#include "orlix/ai/reranker.h"

#include <cmath>

#include "orlix/ai/model_cache_dir.h"
#include "orlix/core/log.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kRerankerLogTarget = "orlix_ai::reranker";

}  // namespace

// Either branch gives the exponential an argument of at most zero, so it can't overflow: 2 gives
// about 0.88, -2 about 0.12.
float logistic(float raw) {
  if (raw >= 0.0f) return 1.0f / (1.0f + std::exp(-raw));
  const float e = std::exp(raw);
  return e / (1.0f + e);
}

Result<std::shared_ptr<Reranker>> Reranker::create(ModelRunner& runner, std::stop_token stop) {
  const auto cache_dir = resolve_model_cache_dir();
  log::info(kRerankerLogTarget, "Initializing reranker (BGE-Reranker-v2-M3, multilingual)... cache_dir={}",
            log::untrusted(cache_dir.string()));
  auto model = runner.load_reranking_model({.model = TextModel::BgeRerankerV2M3,
                                            .cache_dir = cache_dir,
                                            .max_length = 512,
                                            .show_download_progress = true,
                                            .stop = std::move(stop)});
  if (!model) return error::Error::ai_processing("Failed to init reranker: " + model.error());
  log::info(kRerankerLogTarget, "Reranker loaded successfully");
  return std::make_shared<Reranker>(std::move(*model));
}

Result<std::vector<RerankHit>> Reranker::rerank(std::string_view query, std::span<const std::string> documents) {
  // Returns before the lock, so empty input succeeds even after poisoning.
  if (documents.empty()) return std::vector<RerankHit>{};
  Expected<std::vector<RawRerankResult>, std::string> raw = std::string();
  {
    MutexLock lock(mu_);
    if (poisoned_) return error::Error::ai_processing("Reranker model lock was poisoned");
    try {
      raw = model_->rerank(query, documents, false, std::nullopt);
    } catch (...) {
      // Set under the lock, so later calls stop at the check above. An error returned by the model
      // does not set it.
      poisoned_ = true;
      throw;
    }
  }
  if (!raw) return error::Error::ai_processing("Rerank failed: " + raw.error());
  std::vector<RerankHit> hits;
  hits.reserve(raw->size());
  for (const auto& r : *raw) hits.push_back({r.index, logistic(r.score)});
  return hits;
}

}  // namespace orlix::ai
