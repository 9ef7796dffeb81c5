// The optional local reranking of Ask's fused note candidates: off unless ORLIX_ENABLE_LOCAL_RERANKER says so;
// a reranker that fails or finds nothing leaves the fusion order.
//   RerankedCandidates r = rerank_candidates_with_policy(models, question, std::move(candidates));
// Blocks while the reranker runs on the caller's thread. Never fails.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ask/ask_ranking_models.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::ask {

inline constexpr std::size_t kMaxKeptCandidates = 6;
inline constexpr std::size_t kRerankPassageChars = 1024;

struct RerankedCandidates {
  std::vector<db::NoteSearchDocument> kept;  // at most kMaxKeptCandidates
  std::optional<float> best_rerank_score;    // the reranker's first score; none when it did not rank
};

// The passage a candidate is reranked by: "{title}. {body}", the body being the trimmed transcript, or the
// trimmed summary when the transcript is blank; cut to its first 1024 characters.
std::string rerank_passage(const db::NoteSearchDocument& candidate);

// With the switch on and candidates to rank: the candidates in the reranker's order (indices outside the list
// skipped) and its first score. Otherwise, and when it fails (logged at warn) or returns nothing: the first
// candidates in their order, without a score.
RerankedCandidates rerank_candidates_with_policy(const AskRankingModels& models,
                                                 std::string_view question,
                                                 std::vector<db::NoteSearchDocument> candidates);

}  // namespace orlix::ask
