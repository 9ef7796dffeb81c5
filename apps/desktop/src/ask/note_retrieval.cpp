/*
 * Picks the notes for one Ask turn by sending each skill kind to its own reader, all of which turn
 * a database failure into the same Store failure. Search merges full-text and vector hits into one
 * order of ids, resolves those ids against a single listing of documents and hands the result to
 * the reranker. The rerank score and grounding signals travel with the notes in NoteRetrieval,
 * because drop_weak_note_candidates runs afterwards and judges from that struct alone. The other
 * two readers leave those signals at their defaults.
 */
#include "ask/note_retrieval.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "ask/blocking_task.h"
#include "ask/grounding.h"
#include "ask/qa_log.h"
#include "ask/rerank_policy.h"
#include "orlix/ai/rank_fusion.h"
#include "orlix/core/log.h"
#include "orlix/core/words.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/notes.h"

namespace orlix::ask {
namespace {

using Documents = std::vector<db::NoteSearchDocument>;
using Ids = std::vector<std::int64_t>;

// Seven days: 7 * 86,400 seconds.
constexpr auto kTimelineLookBack = std::chrono::seconds(604800);

AskFailure retrieval_failed(const error::Error& error) {
  return AskFailure(AskFailureKind::Store, "Ask retrieval failed: ", error);
}

std::string score_text(std::optional<float> score) { return score ? fmt::format("{}", *score) : "none"; }

AskResult<Documents> list_documents(db::Connection& conn, std::string_view owner_key,
                                 const db::SearchDocumentFilter& filter) {
  auto documents = db::NoteRepository().list_search_documents_filtered(conn, owner_key, filter);
  if (!documents) return retrieval_failed(documents.error());
  return std::move(*documents);
}

// Base filter for the three readers. Embeddings stay off because only search needs the bytes and
// switches them on itself; without a scope both time bounds stay unset.
db::SearchDocumentFilter window_filter(std::size_t limit, const std::optional<temporal::TemporalScope>& scope) {
  db::SearchDocumentFilter filter{.limit = limit, .excerpts_only = true, .read_embedding = false};
  if (scope) {
    filter.created_since = scope->start;
    filter.created_until = scope->end;
  }
  return filter;
}

// The first `limit` ids of the fused full-text and vector rankings, or of the one that is not empty.
Ids fuse(const Ids& lexical, const Ids& vector) {
  Ids fused;
  // Fusion rewards agreement: with k = 60, an id second in both lists scores about 2/62, ahead of
  // an id that is first in only one list with about 1/61.
  if (!lexical.empty() && !vector.empty()) {
    const std::vector<Ids> rankings = {lexical, vector};
    for (const ai::RankedId& ranked : ai::reciprocal_rank_fusion(rankings, kRankFusionK)) {
      fused.push_back(ranked.first);
    }
  } else {
    // A single ranking keeps its own order; when both are empty the result is empty too.
    fused = lexical.empty() ? vector : lexical;
  }
  if (fused.size() > kMaxFusedCandidates) fused.resize(kMaxFusedCandidates);
  return fused;
}

AskResult<NoteRetrieval> search(const NoteRetrievalContext& context, std::string_view question,
                             const std::optional<temporal::TemporalScope>& scope) {
  std::vector<std::pair<db::note::Model, double>> hits;
  Documents documents;
  {
    // The connection lives only in this block, so it is released before the scoring and reranking
    // below, which can be slow.
    auto conn = context.db.acquire();
    if (!conn) return retrieval_failed(conn.error());
    auto found = db::NoteRepository().search(**conn, context.owner_key, question, std::nullopt,
                                             static_cast<std::int64_t>(kFullTextHits), 0);
    if (!found) return retrieval_failed(found.error());
    hits = std::move(*found);
    db::SearchDocumentFilter filter = window_filter(kSearchDocuments, scope);
    filter.read_embedding = true;
    auto listed = list_documents(**conn, context.owner_key, filter);
    if (!listed) return listed.error();
    documents = std::move(*listed);
  }
  // Maps a note id to its position in the listing, so that hits from either ranking can be turned
  // into documents without another query.
  std::unordered_map<std::int64_t, std::size_t> document_at;
  for (std::size_t i = 0; i < documents.size(); ++i) document_at.emplace(documents[i].id, i);

  // Within a period, a full-text hit outside it is no candidate.
  Ids lexical;
  for (const auto& [note, score] : hits) {
    // The listing was read with the same time bounds, so being in it stands for lying within the
    // period. Without a scope each full-text hit enters the ranking.
    if (!scope || document_at.contains(note.id)) lexical.push_back(note.id);
  }
  const std::vector<std::string> tokens = lexical_grounding_tokens(question);

  std::vector<NoteVectorCandidate> vectors;
  for (const db::NoteSearchDocument& document : documents) {
    // A note with no stored vector yet can still be found, through full text alone.
    if (document.embedding && !document.embedding->bytes.empty()) {
      vectors.push_back({document.id, document.embedding->bytes});
    }
  }
  Ids vector_ids;
  std::unordered_map<std::int64_t, float> similarity_by_note;
  if (!vectors.empty()) {
    // There are two layers to check: the outer result of run_guarded and, inside it, the model's
    // own result. Hits are used only when both hold a value.
    auto scored = run_guarded(
                                 [&] { return context.models.score_note_embeddings(question, vectors); });
    // Without vector hits the full-text hits alone rank the notes: nothing to report.
    if (scored && scored->has_value()) {
      for (const SemanticHit& hit : scored->value()) {
        vector_ids.push_back(hit.note_id);
        // Fusion keeps only ids and order, so the similarities are saved here for the grounding
        // signals.
        similarity_by_note.emplace(hit.note_id, hit.similarity);
      }
    }
  }

  const Ids fused = fuse(lexical, vector_ids);
  Documents candidates;
  for (const std::int64_t id : fused) {
    if (candidates.size() == kMaxDocumentCandidates) break;
    // Candidates keep the fused order. An id with no document in the listing has nothing to show
    // and is passed over.
    if (const auto at = document_at.find(id); at != document_at.end()) candidates.push_back(documents[at->second]);
  }
  RerankedCandidates reranked =
      rerank_candidates_with_policy(context.models, question, std::move(candidates));
  // Must follow reranking, since the signals describe the notes that were kept and not all the
  // candidates.
  const GroundingSignals grounding = retained_grounding_signals(tokens, lexical, similarity_by_note, reranked.kept);

  // Logged before the return below moves the kept notes out, which would spoil the count.
  log::info(kQaTarget,
            "Ask ranking merged + reranked question_chars={} fts_hits={} has_confident_lexical_hit={} vector_hits={} "
            "best_similarity={} best_rerank_score={} fused_hits={} kept={}",
            text::count_code_points(question), hits.size(), grounding.has_confident_lexical_hit, vector_ids.size(),
            grounding.best_similarity, score_text(reranked.best_rerank_score), fused.size(), reranked.kept.size());
  return NoteRetrieval{std::move(reranked.kept), reranked.best_rerank_score, grounding.best_similarity,
                       grounding.has_confident_lexical_hit};
}

AskResult<NoteRetrieval> timeline(const NoteRetrievalContext& context,
                               const std::optional<temporal::TemporalScope>& scope) {
  auto conn = context.db.acquire();
  if (!conn) return retrieval_failed(conn.error());
  db::SearchDocumentFilter filter = window_filter(kTimelineNotes, scope);
  // Only the lower bound is set: a turn at noon on the 10th reads from noon on the 3rd.
  if (!scope) filter.created_since = context.now - kTimelineLookBack;
  auto documents = list_documents(**conn, context.owner_key, filter);
  if (!documents) return documents.error();
  // The fallback is for turns without a period. An explicit period with no notes stays empty, so
  // the answer does not draw on notes from another time.
  if (documents->empty() && !scope) {
    // Nothing in the last seven days: the newest notes, however old.
    documents = list_documents(**conn, context.owner_key, window_filter(kTimelineNotes, std::nullopt));
    if (!documents) return documents.error();
  }
  return NoteRetrieval{.notes = std::move(*documents)};
}

AskResult<NoteRetrieval> cited_sources(const NoteRetrievalContext& context, const Ids& cited) {
  Ids ids;
  for (const std::int64_t id : cited) {
    // The cap counts accepted ids, so zero or negative ids do not use up places.
    if (ids.size() == kMaxSourceFollowupNotes) break;
    if (id > 0) ids.push_back(id);
  }
  // With no usable citation the result is empty and no connection is taken.
  if (ids.empty()) return NoteRetrieval{};
  auto conn = context.db.acquire();
  if (!conn) return retrieval_failed(conn.error());
  db::SearchDocumentFilter filter = window_filter(kMaxSourceFollowupNotes, std::nullopt);
  filter.note_ids = ids;
  auto documents = list_documents(**conn, context.owner_key, filter);
  if (!documents) return documents.error();
  NoteRetrieval retrieval;
  // Walking the cited ids, not the rows, restores the order of citation whatever order the listing
  // has. An id without a row is skipped.
  for (const std::int64_t id : ids) {
    const auto found = std::find_if(documents->begin(), documents->end(), [&](const auto& d) { return d.id == id; });
    if (found != documents->end()) retrieval.notes.push_back(std::move(*found));
  }
  return retrieval;
}

}  // namespace

AskResult<NoteRetrieval> retrieve_notes(const NoteRetrievalContext& context, const MemorySkill& skill,
                                     std::string_view rewritten_question,
                                     const std::optional<temporal::TemporalScope>& scope) {
  // The scope bounds Search and TimelineOverview; SourceFollowup ignores it and goes by the cited
  // ids.
  switch (skill.kind) {
    case MemorySkill::Kind::Search:
      return search(context, rewritten_question, scope);
    case MemorySkill::Kind::TimelineOverview:
      return timeline(context, scope);
    case MemorySkill::Kind::SourceFollowup:
      return cited_sources(context, skill.note_ids);
  }
  return NoteRetrieval{};
}

NoteRetrieval drop_weak_note_candidates(NoteRetrieval retrieval, const MemorySkill& skill) {
  if (skill.kind != MemorySkill::Kind::Search || retrieval.notes.empty()) return retrieval;
  // A rerank score, when there is one, decides alone: 0.25 drops the notes even at similarity 0.9.
  // Without a score, a similarity of 0.34 or a confident lexical hit is enough. Both limits are
  // inclusive.
  const bool strong = retrieval.best_rerank_score
                          ? *retrieval.best_rerank_score >= kWeakRerankScore
                          : retrieval.best_similarity >= kWeakSimilarity || retrieval.has_confident_lexical_hit;
  if (strong) return retrieval;
  log::info(kQaTarget,
            "Ask omitted weak note candidates; structured/recent memory remains available note_count={} "
            "has_lexical_hit={} best_similarity={} best_rerank_score={} memory_skill={}",
            retrieval.notes.size(), retrieval.has_confident_lexical_hit, retrieval.best_similarity,
            score_text(retrieval.best_rerank_score), skill.label());
  // Only the notes go, after the log has counted them; the scores stay readable for the caller.
  retrieval.notes.clear();
  return retrieval;
}

}  // namespace orlix::ask
