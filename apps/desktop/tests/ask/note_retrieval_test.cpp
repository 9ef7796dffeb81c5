// Note retrieval for the three memory skills on a migrated database file, with the ranking models replaced by
// fakes: a similarity per note id for the vectors, a scripted answer for the reranker.
#include "ask/note_retrieval.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/testing/log_capture.h"
#include "ask/local_reranker_switch.h"
#include "ask/rerank_policy.h"
#include "ask/qa_log.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/testing/migrated_database.h"

namespace orlix::ask {
namespace {

using Ids = std::vector<std::int64_t>;
using app::testing::LogCapture;
using namespace std::chrono_literals;

constexpr const char* kRetrievalOwner = "auth:https://clerk.example:user_1";
// A fixed time makes every window exact: note dates are written as offsets from it, and the same
// value is passed to the retrieval as its now.
const time::Timestamp kRetrievalNow = time::parse_rfc3339("2024-03-10T12:00:00Z").value();

// What a test wants to say about a note. The defaults give a note one hour old with an empty
// transcript and no vector, so a test names just the parts that matter to it.
struct NoteFixture {
  std::string title;
  std::string transcript = "";
  time::Timestamp created_at = kRetrievalNow - 1h;
  bool with_vector = false;
};

// The fixture writes notes with chosen titles, dates and vectors, then calls retrieve_notes with
// two fake models whose answers come from the members below. A test changes those members between
// calls, and checks the returned order, the signals beside it and the log lines.
class NoteRetrievalTest : public ::testing::Test {
 protected:
  // The reranker is switched by an environment variable. Clearing it here keeps a value set on the
  // machine from turning reranking on in tests that expect fusion order.
  void SetUp() override {
    const auto file = dir_.path() / "orlix.db";
    ASSERT_TRUE(db::testing::write_migrated_database(file));
    auto pool = db::ConnectionPool::open({.path = file.string()}, {});
    ASSERT_TRUE(pool) << pool.error().to_string();
    pool_ = *pool;
    ::unsetenv(ask::kLocalRerankerVariable);
  }
  void TearDown() override { ::unsetenv(ask::kLocalRerankerVariable); }

  std::int64_t add(const NoteFixture& fixture) {
    auto conn = pool_->acquire();
    auto rows = db::NoteRecordingRepository().create_pending_capture(
        **conn, {.owner_key = kRetrievalOwner, .file_path = "/rec/n.wav", .duration_ms = 1, .file_size_bytes = 1});
    EXPECT_TRUE(rows);
    auto transcript = (*conn)->prepare("UPDATE transcriptions SET text = ?1 WHERE id = ?2");
    transcript->bind(1, std::string_view(fixture.transcript));
    transcript->bind(2, rows->transcription.id);
    EXPECT_TRUE(transcript->execute());
    // The CASE has no ELSE, so a note without a vector gets NULL. The four bytes need not be a
    // real vector, because the fake scorer goes by note id and never reads them.
    auto note = (*conn)->prepare(
        "UPDATE notes SET title = ?1, created_at = ?2, embedding = CASE WHEN ?3 THEN X'01020304' END WHERE id = ?4");
    note->bind(1, std::string_view(fixture.title));
    note->bind(2, std::string_view(db::format_stored_date_time(fixture.created_at)));
    // SQLite has no boolean type, so the flag is bound as 0 or 1.
    note->bind(3, std::int64_t{fixture.with_vector});
    note->bind(4, rows->note.id);
    EXPECT_TRUE(note->execute());
    return rows->note.id;
  }
  void sql(const std::string& statement) {
    auto conn = pool_->acquire();
    ASSERT_TRUE((*conn)->execute_script(statement));
  }
  // The ranking as the repository gives it, best first and at most ten. Tests compare against this
  // list, so they do not depend on how the full-text score is computed.
  Ids full_text_ids(std::string_view question) {
    auto conn = pool_->acquire();
    auto hits = db::NoteRepository().search(**conn, kRetrievalOwner, question, std::nullopt, 10, 0);
    Ids ids;
    for (const auto& [note, score] : *hits) ids.push_back(note.id);
    return ids;
  }

  // An empty skill, written {} in the tests, is the search skill.
  ask::AskResult<ask::NoteRetrieval> retrieve(const ask::MemorySkill& skill, std::string_view question,
                                              const std::optional<ask::temporal::TemporalScope>& scope = std::nullopt) {
    return ask::retrieve_notes({.db = *pool_, .models = models_, .owner_key = kRetrievalOwner, .now = kRetrievalNow},
                          skill, question, scope);
  }
  static Ids ids_of(const ask::NoteRetrieval& retrieval) {
    Ids ids;
    for (const auto& note : retrieval.notes) ids.push_back(note.id);
    return ids;
  }
  // Gives the first line with this beginning, or an empty text, so that a missing line shows up as
  // a plain mismatch.
  std::string log_line(std::string_view starting) const {
    for (const auto& line : logs_.lines()) {
      if (line.message.starts_with(starting)) return line.message;
    }
    return "";
  }

  // Declared first and so destroyed last, after the pool that has the database file in this
  // directory open.
  orlix::testing::TempDir dir_;
  std::shared_ptr<db::ConnectionPool> pool_;
  LogCapture logs_{std::string(ask::kQaTarget)};

  // The fakes: a similarity per note (notes without one are not similar), and the reranker's scripted answer.
  std::map<std::int64_t, float> similarity_;
  // When set, the scorer counts the call and then fails with this error.
  std::optional<error::Error> embedding_error_;
  int scoring_calls_ = 0;
  Result<std::vector<ai::RerankHit>> rerank_answer_ = std::vector<ai::RerankHit>{};
  std::vector<std::string> reranked_passages_;
  // The lambdas hold the fixture and read its members at the time of the call, so a test may set
  // similarities or answers after construction and change them from one retrieval to the next.
  AskRankingModels models_{
      .score_note_embeddings =
          [this](std::string_view, std::span<const ask::NoteVectorCandidate> candidates)
          -> Result<std::vector<ask::SemanticHit>> {
        // Counted before the error check, so a failed attempt still shows that scoring was tried.
        ++scoring_calls_;
        if (embedding_error_) return *embedding_error_;
        std::vector<ask::SemanticHit> hits;
        for (const auto& c : candidates) {
          // A note without an entry is left out of the hits; it is not reported with a similarity
          // of zero.
          if (similarity_.contains(c.note_id)) hits.push_back({c.note_id, similarity_.at(c.note_id)});
        }
        // Fusion works on ranks, so the hits must come best first. The stable sort keeps equal
        // similarities in candidate order.
        std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.similarity > b.similarity; });
        return hits;
      },
      .rerank_ask_passages =
          [this](std::string_view, std::span<const std::string> passages) {
            // The span is a view of texts owned by the caller, so they are copied for checks made
            // after the call.
            reranked_passages_.assign(passages.begin(), passages.end());
            return rerank_answer_;
          },
  };
};

TEST_F(NoteRetrievalTest, WithoutVectorsTheFirstSixFullTextHitsAreKept) {
  for (int i = 0; i < 8; ++i) add({.title = "Budget review " + std::to_string(i), .transcript = "budget"});
  add({.title = "Garden"});
  auto retrieval = retrieve({}, "budget review");
  ASSERT_TRUE(retrieval) << retrieval.error().text();
  const Ids hits = full_text_ids("budget review");
  ASSERT_EQ(hits.size(), 8u);
  // All eight matches come from the full-text search, and the first six are kept in its order.
  EXPECT_EQ(ids_of(*retrieval), Ids(hits.begin(), hits.begin() + 6));
  // No note has a vector, so there are no candidates and the scorer is not called.
  EXPECT_EQ(scoring_calls_, 0);
  EXPECT_TRUE(retrieval->has_confident_lexical_hit);
  EXPECT_EQ(retrieval->best_rerank_score, std::nullopt);
  // The question "budget review" has 13 characters. The log counts the eight hits before the cut
  // and the six after it, and writes a missing score as none.
  EXPECT_EQ(log_line("Ask ranking merged + reranked"),
            "Ask ranking merged + reranked question_chars=13 fts_hits=8 has_confident_lexical_hit=true vector_hits=0 "
            "best_similarity=0 best_rerank_score=none fused_hits=6 kept=6");
}

TEST_F(NoteRetrievalTest, FusesFullTextAndVectorRankings) {
  const auto a = add({.title = "Budget plan budget", .with_vector = true});
  const auto b = add({.title = "Budget", .transcript = "other words here", .with_vector = true});
  const auto c = add({.title = "Garden", .with_vector = true});
  // The sums below rest on this order, so it is checked first.
  ASSERT_EQ(full_text_ids("budget plan"), (Ids{a, b}));
  // Only the order of these values enters the fusion: c is first and a second in the vector
  // ranking, and b has no place in it.
  similarity_ = {{c, 0.8f}, {a, 0.5f}};
  auto retrieval = retrieve({}, "budget plan");
  ASSERT_TRUE(retrieval) << retrieval.error().text();
  // a: 1/61 + 1/62, c: 1/61, b: 1/62.
  EXPECT_EQ(ids_of(*retrieval), (Ids{a, c, b}));
  // The best similarity is the highest raw value, here from c, even though a leads the fused list.
  EXPECT_FLOAT_EQ(retrieval->best_similarity, 0.8f);
}

// Ask runs on the blocking pool. With every thread of a pool of N busy with a retrieval and one more retrieval
// queued, the models' work must not need a further thread of that pool: all N + 1 finish.
TEST_F(NoteRetrievalTest, RetrievalsFillingTheBlockingPoolAllFinish) {
  constexpr int kThreads = 2;
  const auto a = add({.title = "Budget plan", .with_vector = true});
  ::setenv(ask::kLocalRerankerVariable, "1", 1);
  // Retrievals run on two threads at once, so the counters must be atomic.
  std::atomic<int> scored{0}, reranked{0};
  // This test has its own fakes, because those of the fixture write to plain members and are not
  // made for calls from several threads.
  const AskRankingModels models{
      .score_note_embeddings = [&](std::string_view, std::span<const ask::NoteVectorCandidate> candidates)
          -> Result<std::vector<ask::SemanticHit>> {
        ++scored;
        // The front exists because the note was stored with a vector and is therefore a candidate.
        return std::vector<ask::SemanticHit>{{candidates.front().note_id, 0.9f}};
      },
      .rerank_ask_passages = [&](std::string_view, std::span<const std::string>)
          -> Result<std::vector<ai::RerankHit>> {
        ++reranked;
        return std::vector<ai::RerankHit>{{0, 0.7f}};
      },
  };
  app::Runtime runtime({.workers = 1, .max_blocking_threads = kThreads});
  std::vector<app::PoolFuture<ask::AskResult<ask::NoteRetrieval>>> retrievals;
  // The bound is inclusive on purpose: with two threads it starts three retrievals, so one has to
  // wait in the queue.
  for (int i = 0; i <= kThreads; ++i) {
    retrievals.push_back(runtime.spawn_blocking([&] {
      return ask::retrieve_notes({.db = *pool_, .models = models, .owner_key = kRetrievalOwner, .now = kRetrievalNow}, {}, "budget plan",
                            std::nullopt);
    }));
  }
  for (auto& retrieval : retrievals) {
    // The time limit turns a deadlock into a failed test; a plain get would hang for good.
    ASSERT_EQ(retrieval.wait_for(60s), std::future_status::ready) << "a retrieval never finished";
    auto notes = retrieval.get();
    ASSERT_TRUE(notes) << notes.error().text();
    EXPECT_EQ(ids_of(*notes), (Ids{a}));
  }
  // Every retrieval went through both models, so none finished by skipping a step.
  EXPECT_EQ(scored, kThreads + 1);
  EXPECT_EQ(reranked, kThreads + 1);
}

TEST_F(NoteRetrievalTest, AScopeKeepsItsWindowOnly) {
  const auto inside = add({.title = "Budget inside", .created_at = kRetrievalNow - 2h, .with_vector = true});
  // This note matches the question as well and has the higher similarity, so nothing but the
  // window can keep it out.
  const auto outside = add({.title = "Budget outside", .created_at = kRetrievalNow - 72h, .with_vector = true});
  similarity_ = {{inside, 0.5f}, {outside, 0.9f}};
  // The window runs from 00:00 to 23:00 on 10 March. The inside note is from 10:00 that day, the
  // outside one from noon on 7 March.
  const ask::temporal::TemporalScope today{"today", kRetrievalNow - 12h, kRetrievalNow + 11h};
  auto retrieval = retrieve({}, "budget", today);
  ASSERT_TRUE(retrieval) << retrieval.error().text();
  EXPECT_EQ(ids_of(*retrieval), (Ids{inside}));
}

TEST_F(NoteRetrievalTest, WeakCandidatesAreDropped) {
  const ask::MemorySkill search;
  // The table walks both limits from either side. Without a reranker the similarity decides, from
  // 0.34 up. With one its score decides alone, from 0.3 up: 0.9 in similarity does not save a note
  // scored 0.29, and 0.1 does not sink one scored 0.3.
  const struct {
    const char* name;
    float similarity;
    bool rerank;
    std::optional<float> rerank_score;
    bool kept;
  } cases[] = {
      {"similarity 0.33", 0.33f, false, std::nullopt, false},
      {"similarity 0.34", 0.34f, false, std::nullopt, true},
      {"rerank 0.29 despite similarity 0.9", 0.9f, true, 0.29f, false},
      {"rerank 0.3", 0.1f, true, 0.3f, true},
  };
  // The title shares no word with the question below, so no lexical hit can keep the note.
  const auto note = add({.title = "Garden", .with_vector = true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    similarity_ = {{note, c.similarity}};
    if (c.rerank) {
      ::setenv(ask::kLocalRerankerVariable, "1", 1);
      rerank_answer_ = std::vector<ai::RerankHit>{{0, *c.rerank_score}};
    } else {
      ::unsetenv(ask::kLocalRerankerVariable);
    }
    // A capture for each case, so the count below does not include lines of earlier cases.
    LogCapture logs{std::string(ask::kQaTarget)};
    auto retrieval = retrieve(search, "roadmap planning");
    ASSERT_TRUE(retrieval) << retrieval.error().text();
    // The retrieval itself returns even a weak note; dropping is a separate step that works on its
    // result.
    ASSERT_EQ(ids_of(*retrieval), (Ids{note}));
    EXPECT_FALSE(retrieval->has_confident_lexical_hit);
    EXPECT_EQ(retrieval->best_rerank_score, c.rerank_score);
    const ask::NoteRetrieval checked = ask::drop_weak_note_candidates(*retrieval, search);
    EXPECT_EQ(checked.notes.size(), c.kept ? 1u : 0u);
    const auto lines = logs.lines();
    const auto omitted = std::count_if(lines.begin(), lines.end(), [](const auto& l) {
      return l.message.starts_with("Ask omitted weak note candidates; structured/recent memory remains available");
    });
    // The line is written when notes are dropped and not otherwise.
    EXPECT_EQ(omitted, c.kept ? 0 : 1);
  }
  // Timelines and cited sources are never dropped.
  ask::NoteRetrieval weak;
  weak.notes.push_back({.id = note});
  EXPECT_EQ(ask::drop_weak_note_candidates(weak, {MemorySkill::Kind::TimelineOverview, {}}).notes.size(), 1u);
}

TEST_F(NoteRetrievalTest, WeakCandidateLogCarriesTheSignals) {
  ask::NoteRetrieval weak;
  weak.notes.push_back({.id = 1});
  // 0.25 lies below the limit of 0.34 and is exact in binary, so it is printed without rounding
  // digits.
  weak.best_similarity = 0.25f;
  ask::drop_weak_note_candidates(weak, {});
  EXPECT_EQ(log_line("Ask omitted"),
            "Ask omitted weak note candidates; structured/recent memory remains available note_count=1 "
            "has_lexical_hit=false best_similarity=0.25 best_rerank_score=none memory_skill=search");
}

TEST_F(NoteRetrievalTest, TheRerankerReordersOrFallsBackToFusionOrder) {
  ::setenv(ask::kLocalRerankerVariable, " TRUE ", 1);
  // Padding and length are both meant: the passage has to lose the outer spaces and then be cut.
  add({.title = "Budget one", .transcript = "  " + std::string(1100, 'x') + "  "});
  const auto second = add({.title = "Budget two", .transcript = " "});
  sql("UPDATE notes SET summary = '  a summary  ' WHERE id = " + std::to_string(second));
  // The reference for all three answers below: the reranked order is given as indexes into it, and
  // both fallbacks must return it unchanged.
  const Ids fusion = full_text_ids("budget");
  ASSERT_EQ(fusion.size(), 2u);

  // Index 7 is outside the candidates and skipped; the first pair gives the score.
  rerank_answer_ = std::vector<ai::RerankHit>{{7, 0.9f}, {1, 0.8f}, {0, 0.4f}};
  auto reranked = retrieve({}, "budget");
  ASSERT_TRUE(reranked) << reranked.error().text();
  EXPECT_EQ(ids_of(*reranked), (Ids{fusion[1], fusion[0]}));
  // The score is taken from the first pair as answered, even though that pair's index is skipped
  // for the order.
  EXPECT_EQ(reranked->best_rerank_score, 0.9f);
  ASSERT_EQ(reranked_passages_.size(), 2u);
  // Which note comes first depends on the full-text ranking, so a passage is recognised by its
  // title.
  for (const auto& passage : reranked_passages_) {
    if (passage.starts_with("Budget one")) {
      // "Budget one. " takes 12 characters, which leaves 1012 of the 1024 for the transcript.
      EXPECT_EQ(passage, "Budget one. " + std::string(1012, 'x'));  // 1024 characters
    } else {
      EXPECT_EQ(passage, "Budget two. a summary");  // a blank transcript gives way to the summary
    }
  }

  // A failing reranker does not fail the retrieval: the notes stay in fusion order, there is no
  // score, and the reason goes to the log.
  rerank_answer_ = error::Error::ai_processing("model broke");
  auto failed = retrieve({}, "budget");
  ASSERT_TRUE(failed) << failed.error().text();
  EXPECT_EQ(ids_of(*failed), fusion);
  EXPECT_EQ(failed->best_rerank_score, std::nullopt);
  EXPECT_TRUE(logs_.has("Ask reranker failed; falling back to fusion order error=AI processing error: model broke"));

  // An answer without any pair also leaves the fusion order and no score.
  rerank_answer_ = std::vector<ai::RerankHit>{};
  auto empty = retrieve({}, "budget");
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(ids_of(*empty), fusion);
  EXPECT_EQ(empty->best_rerank_score, std::nullopt);
}

TEST_F(NoteRetrievalTest, AFailedEmbeddingLeavesTheFullTextHits) {
  const auto hit = add({.title = "Budget", .with_vector = true});
  embedding_error_ = error::Error::ai_processing("no model");
  auto retrieval = retrieve({}, "budget");
  ASSERT_TRUE(retrieval) << retrieval.error().text();
  EXPECT_EQ(ids_of(*retrieval), (Ids{hit}));
  // The note has a vector, so scoring was tried, and the full-text hit survived its failure.
  EXPECT_EQ(scoring_calls_, 1);
  for (const auto& line : logs_.lines()) EXPECT_NE(line.level, log::Level::Warn) << line.message;
}

TEST_F(NoteRetrievalTest, TimelineTakesThePeriodOrTheLastSevenDaysOrTheNewest) {
  const ask::MemorySkill timeline{MemorySkill::Kind::TimelineOverview, {}};
  Ids old;
  // Fourteen notes, one hour apart, starting 30 days back; even the newest, old[13], is more than
  // 29 days old.
  for (int i = 0; i < 14; ++i) old.push_back(add({.title = "old", .created_at = kRetrievalNow - 30 * 24h + i * 1h}));
  auto newest = retrieve(timeline, "recap");
  ASSERT_TRUE(newest) << newest.error().text();
  // Newest first, from old[13] down to old[2].
  EXPECT_EQ(ids_of(*newest), Ids(old.rbegin(), old.rbegin() + 12));  // no note in 7 days: the 12 newest

  // One note inside the seven days is enough: the older ones are no longer used to fill up the
  // list.
  const auto recent = add({.title = "recent", .created_at = kRetrievalNow - 6 * 24h});
  auto week = retrieve(timeline, "recap");
  ASSERT_TRUE(week) << week.error().text();
  EXPECT_EQ(ids_of(*week), (Ids{recent}));

  // The half hours put the edges between notes: old[1] at one hour and old[2] at two hours lie
  // inside, old[0] and old[3] outside. The given period also takes precedence over the recent
  // note.
  const ask::temporal::TemporalScope window{"named_month", kRetrievalNow - 30 * 24h + 30min, kRetrievalNow - 30 * 24h + 2h + 30min};
  auto scoped = retrieve(timeline, "recap", window);
  ASSERT_TRUE(scoped) << scoped.error().text();
  EXPECT_EQ(ids_of(*scoped), (Ids{old[2], old[1]}));
}

TEST_F(NoteRetrievalTest, SourceFollowupKeepsTheCitedOrder) {
  const auto a = add({.title = "a"});
  const auto b = add({.title = "b"});
  const auto c = add({.title = "c"});
  sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(b));
  // The ids are neither ascending nor by date, so the result shows that the cited order is kept.
  // The deleted b and the unknown 999 are passed over without an error.
  auto cited = retrieve({MemorySkill::Kind::SourceFollowup, {c, b, 999, a}}, "et les décisions ?");
  ASSERT_TRUE(cited) << cited.error().text();
  EXPECT_EQ(ids_of(*cited), (Ids{c, a}));

  auto gone = retrieve({MemorySkill::Kind::SourceFollowup, {b}}, "pourquoi ?");
  ASSERT_TRUE(gone) << gone.error().text();
  // With no cited note left the answer is empty; no other notes are put in their place.
  EXPECT_TRUE(gone->notes.empty());
}

TEST_F(NoteRetrievalTest, ADatabaseFailureEndsTheRequest) {
  add({.title = "Budget"});
  // Without this table the full-text search fails in the database. Unlike a failing model, which
  // has a fallback, this ends the retrieval with an error.
  sql("DROP TABLE notes_fts");
  auto retrieval = retrieve({}, "budget");
  ASSERT_FALSE(retrieval);
  EXPECT_TRUE(retrieval.error().text().starts_with("Ask retrieval failed: Database error: "))
      << retrieval.error().text();
}

}  // namespace
}  // namespace orlix::ask
