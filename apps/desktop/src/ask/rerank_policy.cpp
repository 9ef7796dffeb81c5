/*
 * Reorders the candidate notes by a local reranking model and keeps the best few, or keeps the
 * order they came in. Passages are built in candidate order, so an index in a hit points back into
 * the candidate list. The paths without a ranking share one fallback, which leaves the score empty
 * so that a caller can tell the two outcomes apart.
 */
#include "ask/rerank_policy.h"

#include "ask/blocking_task.h"
#include "ask/local_reranker_switch.h"
#include "ask/qa_log.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::ask {
namespace {

RerankedCandidates in_fusion_order(std::vector<db::NoteSearchDocument> candidates) {
  if (candidates.size() > kMaxKeptCandidates) candidates.resize(kMaxKeptCandidates);
  return {std::move(candidates), std::nullopt};
}

}  // namespace

std::string rerank_passage(const db::NoteSearchDocument& candidate) {
  std::string_view body = text::trim_white_space(candidate.transcription_text);
  if (body.empty()) body = candidate.summary ? text::trim_white_space(*candidate.summary) : std::string_view();
  const std::string passage = candidate.title + ". " + std::string(body);
  return std::string(text::utf8::first_chars(passage, kRerankPassageChars));
}

RerankedCandidates rerank_candidates_with_policy(const AskRankingModels& models,
                                                 std::string_view question,
                                                 std::vector<db::NoteSearchDocument> candidates) {
  if (!local_ask_reranker_enabled() || candidates.empty()) return in_fusion_order(std::move(candidates));
  std::vector<std::string> passages;
  passages.reserve(candidates.size());
  for (const db::NoteSearchDocument& candidate : candidates) passages.push_back(rerank_passage(candidate));

  // Failure has two layers: the outer result is the guarded task itself, the inner one the
  // reranker's answer. Both must hold a value before the hits are read.
  auto task = run_guarded([&] { return models.rerank_ask_passages(question, passages); });
  if (!task || !task->has_value()) {
    log::warn(kQaTarget, "Ask reranker failed; falling back to fusion order error={}",
              log::untrusted(task ? task->error().to_string() : "rerank task failed: " + task.error()));
    return in_fusion_order(std::move(candidates));
  }
  const std::vector<ai::RerankHit>& hits = task->value();
  if (hits.empty()) return in_fusion_order(std::move(candidates));

  RerankedCandidates reranked{{}, hits.front().score};
  for (const ai::RerankHit& hit : hits) {
    // The cap counts kept notes, not hits, so a skipped index uses up no place.
    if (reranked.kept.size() == kMaxKeptCandidates) break;
    // Copied rather than moved, so an index that came twice would still find its note intact.
    if (hit.index < candidates.size()) reranked.kept.push_back(candidates[hit.index]);
  }
  return reranked;
}

}  // namespace orlix::ask
