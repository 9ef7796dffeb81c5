// The notes Ask shows the memory agent for one turn, gathered by the turn's memory skill:
//   - Search: full-text hits and stored-vector hits fused by reciprocal rank, optionally reranked locally;
//   - TimelineOverview: the newest notes of the period, or of the last seven days, or the newest at all;
//   - SourceFollowup: the notes the previous answer cited, in its order.
// Then drop_weak_note_candidates empties a Search result that looks unrelated to the question.
//   auto notes = retrieve_notes({.db = *pool, .models = models, .owner_key = owner, .now = now},
//                               skill, rewritten_question, scope);
// Blocks on the database and on the models, which run on the caller's thread: call it from a task that may
// block. Nothing here is shared between calls.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ask/ask_ranking_models.h"
#include "ask/memory_skill.h"
#include "ask/ask_failure.h"
#include "ask/temporal/temporal_scope.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::ask {

inline constexpr std::size_t kFullTextHits = 10;
inline constexpr std::size_t kSearchDocuments = 1000;
inline constexpr std::size_t kMaxFusedCandidates = 6;
inline constexpr std::size_t kMaxDocumentCandidates = 12;
inline constexpr std::size_t kTimelineNotes = 12;
inline constexpr std::uint32_t kRankFusionK = 60;
inline constexpr float kWeakRerankScore = 0.3f;
inline constexpr float kWeakSimilarity = 0.34f;

struct NoteRetrieval {
  std::vector<db::NoteSearchDocument> notes;  // in ranking order; texts cut to 2000 characters
  std::optional<float> best_rerank_score;     // Search with reranking only
  float best_similarity = 0.0f;               // Search only
  bool has_confident_lexical_hit = false;     // Search only
};

struct NoteRetrievalContext {
  db::ConnectionPool& db;
  const AskRankingModels& models;
  std::string_view owner_key;
  time::Timestamp now;  // the timeline's seven days end here
};

// The notes of the skill. A failing search or document read is Store, "Ask retrieval failed: {error}"; a failing
// model is not an error (no vector hits; the fusion order).
AskResult<NoteRetrieval> retrieve_notes(const NoteRetrievalContext& context, const MemorySkill& skill,
                                        std::string_view rewritten_question,
                                     const std::optional<temporal::TemporalScope>& scope);

// A Search result is kept when its best rerank score is at least 0.3, or, not reranked, when its best
// similarity is at least 0.34 or a kept note is grounded in the question; otherwise its notes are dropped
// (logged). Results of the other skills are returned unchanged.
NoteRetrieval drop_weak_note_candidates(NoteRetrieval retrieval, const MemorySkill& skill);

}  // namespace orlix::ask
