// The two model calls of Ask's note ranking, as retrieval uses them: AskModels' in the application, fakes in
// tests. Both block; retrieval runs them on its own thread, a task of the blocking pool.
//   AskRankingModels models = ask_ranking_models(shared_ask_models);
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "ask/ask_models.h"

namespace orlix::ask {

struct AskRankingModels {
  // AskModels::score_note_embeddings: the candidates similar enough to the question, best first.
  std::function<Expected<std::vector<SemanticHit>, std::string>(std::string_view question,
                                                                std::span<const NoteVectorCandidate> candidates)>
      score_note_embeddings;
  // AskModels::rerank_ask_passages: (passage index, score) pairs, best first.
  std::function<Expected<std::vector<ai::RerankHit>, std::string>(std::string_view question,
                                                                  std::span<const std::string> passages)>
      rerank_ask_passages;
};

// The calls of `models`, which the returned functions keep alive.
AskRankingModels ask_ranking_models(std::shared_ptr<AskModels> models);

// The ranking calls the application carries, which the composition root built with ask_ranking_models().
const AskRankingModels& carried_ranking_models(const app::AppHandle& app);

}  // namespace orlix::ask
