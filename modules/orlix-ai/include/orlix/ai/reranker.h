// The local reranker: scores how well each passage answers a question with the multilingual cross-encoder
// BGE-Reranker-v2-M3, on this machine.
//   auto reranker = Reranker::create(runner);                 // slow: loads the model
//   auto hits = (*reranker)->rerank(question, passages);      // (index into passages, score in (0, 1)), best first
// One Reranker is shared by every thread; its model lock runs one rerank at a time. A runner that throws while
// the lock is held breaks the lock for good ("Reranker model lock was poisoned"). Errors are AI processing
// errors of error::Error.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlix/ai/model_runner.h"
#include "orlix/core/mutex.h"
#include "orlix/core/result.h"

namespace orlix::ai {

struct RerankHit {
  std::size_t index = 0;  // position in the caller's document list
  float score = 0.0f;     // logistic of the model's raw score
  friend bool operator==(const RerankHit&, const RerankHit&) = default;
};

class Reranker {
 public:
  // Loads the model from resolve_model_cache_dir(); a failed load is "Failed to init reranker: {}". Once `stop`
  // is requested the load gives up and every rerank fails (see ModelLoadOptions::stop).
  static Result<std::shared_ptr<Reranker>> create(ModelRunner& runner, std::stop_token stop = {});

  explicit Reranker(std::unique_ptr<RerankingModel> model) : model_(std::move(model)) {}
  Reranker(const Reranker&) = delete;
  Reranker& operator=(const Reranker&) = delete;

  // One hit per document, highest score first (equal raw scores keep document order). An empty list returns
  // at once without the lock. "Rerank failed: {}" with the runner's message.
  Result<std::vector<RerankHit>> rerank(std::string_view query, std::span<const std::string> documents);

 private:
  Mutex mu_;
  bool poisoned_ ORLIX_GUARDED_BY(mu_) = false;
  std::unique_ptr<RerankingModel> model_ ORLIX_GUARDED_BY(mu_);
};

// 1 / (1 + e^-x) in 32-bit floats, in the form that cannot overflow for either sign.
float logistic(float raw);

}  // namespace orlix::ai
