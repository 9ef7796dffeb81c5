/*
 * Wraps the two ranking calls of a shared AskModels in function objects and gives access to the
 * set the application handle carries.
 */
#include "ask/ask_ranking_models.h"

namespace orlix::ask {

AskRankingModels ask_ranking_models(std::shared_ptr<AskModels> models) {
  return {
      .score_note_embeddings =
          [models](std::string_view question, std::span<const NoteVectorCandidate> candidates) {
            return models->score_note_embeddings(question, candidates);
          },
      .rerank_ask_passages =
          [models](std::string_view question, std::span<const std::string> passages) {
            return models->rerank_ask_passages(question, passages);
          },
  };
}

const AskRankingModels& carried_ranking_models(const app::AppHandle& app) {
  // Dereferenced without a check, so the handle must have its ranking models set before the first
  // call.
  return *app.ask_ranking_models;
}

}  // namespace orlix::ask
